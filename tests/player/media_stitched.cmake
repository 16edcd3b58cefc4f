# Films joined from parts whose clocks each start again, as hosts stitch them: an HLS of an
# advert and two parts of a film with #EXT-X-DISCONTINUITY between them, and a DASH of two
# Periods. Each part is its own ffmpeg run (its timestamps from its own start), 2 s segments of a
# small picture at 10 frames a second; the playlist or manifest joining them is written last by
# stitch_media.cmake, so a half-made folder is never taken for a whole one. libVLC's clock ends
# short of such a film's length: the player must still take its end for the end.
if(FFMPEG_EXECUTABLE)
  set(_st_dir ${VELMOR_MEDIA_SET_DIR}/stitched)
  set(_st_h264 -c:v libx264 -g 10 -pix_fmt yuv420p)
  # _st_part(name seconds source): one part's HLS segments and its own playlist.
  set(_st_commands)
  foreach(_part "advert;4;smptebars" "one;6;testsrc" "two;6;testsrc2")
    list(GET _part 0 _name)
    list(GET _part 1 _len)
    list(GET _part 2 _src)
    list(APPEND _st_commands
      COMMAND ${FFMPEG_EXECUTABLE} -y -loglevel error -f lavfi -i ${_src}=size=320x180:rate=10
        -t ${_len} ${_st_h264} -f hls -hls_time 2 -hls_playlist_type vod
        -hls_segment_filename ${_st_dir}.tmp/hls-${_name}-%d.ts ${_st_dir}.tmp/hls-${_name}.m3u8
      COMMAND ${FFMPEG_EXECUTABLE} -y -loglevel error -f lavfi -i ${_src}=size=320x180:rate=10
        -t ${_len} ${_st_h264} -f dash -seg_duration 2 -use_template 1 -use_timeline 0
        -init_seg_name dash-${_name}-init-$RepresentationID$.$ext$
        -media_seg_name dash-${_name}-$RepresentationID$-$Number%05d$.$ext$
        ${_st_dir}.tmp/dash-${_name}.mpd)
  endforeach()
  add_custom_command(
    OUTPUT ${_st_dir}/periods.mpd
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_st_dir}.tmp ${_st_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_st_dir}.tmp
    ${_st_commands}
    COMMAND ${CMAKE_COMMAND} -DDIR=${_st_dir}.tmp -DPARTS=advert,one,two -DLENGTHS=4,6,6
      -DDASH=ON -P ${CMAKE_CURRENT_SOURCE_DIR}/stitch_media.cmake
    COMMAND ${CMAKE_COMMAND} -E rename ${_st_dir}.tmp ${_st_dir}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/stitch_media.cmake
    COMMENT "Making the media set's stitched films"
    VERBATIM)

  # A fast film: four parts of 8 s at a constant 48 Mbit/s (filler where the small picture needs
  # less), 190 MB in all, joined by discontinuities: more bytes after its first part than a
  # medium may be served ahead of its play.
  set(_fast_dir ${VELMOR_MEDIA_SET_DIR}/stitched-fast)
  set(_fast_commands)
  foreach(_name one two three four)
    list(APPEND _fast_commands
      COMMAND ${FFMPEG_EXECUTABLE} -y -loglevel error -f lavfi -i testsrc=size=320x180:rate=25
        -t 8 -c:v libx264 -preset ultrafast -g 25 -b:v 48M -minrate 48M -maxrate 48M
        -bufsize 48M -x264-params nal-hrd=cbr -pix_fmt yuv420p -f hls -hls_time 2
        -hls_playlist_type vod -hls_segment_filename ${_fast_dir}.tmp/hls-${_name}-%d.ts
        ${_fast_dir}.tmp/hls-${_name}.m3u8)
  endforeach()
  add_custom_command(
    OUTPUT ${_fast_dir}/discontinuities.m3u8
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_fast_dir}.tmp ${_fast_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_fast_dir}.tmp
    ${_fast_commands}
    COMMAND ${CMAKE_COMMAND} -DDIR=${_fast_dir}.tmp -DPARTS=one,two,three,four
      -DLENGTHS=8,8,8,8 -P ${CMAKE_CURRENT_SOURCE_DIR}/stitch_media.cmake
    COMMAND ${CMAKE_COMMAND} -E rename ${_fast_dir}.tmp ${_fast_dir}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/stitch_media.cmake
    COMMENT "Making the media set's fast stitched film"
    VERBATIM)
  add_custom_target(velmor_media_stitched
    DEPENDS ${_st_dir}/periods.mpd ${_fast_dir}/discontinuities.m3u8)
  if(TARGET velmor_media_set)
    add_dependencies(velmor_media_set velmor_media_stitched)
  endif()
endif()
