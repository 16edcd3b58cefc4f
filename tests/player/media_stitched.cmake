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
    COMMAND ${CMAKE_COMMAND} -DDIR=${_st_dir}.tmp -P ${CMAKE_CURRENT_SOURCE_DIR}/stitch_media.cmake
    COMMAND ${CMAKE_COMMAND} -E rename ${_st_dir}.tmp ${_st_dir}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/stitch_media.cmake
    COMMENT "Making the media set's stitched films"
    VERBATIM)
  add_custom_target(velmor_media_stitched DEPENDS ${_st_dir}/periods.mpd)
  if(TARGET velmor_media_set)
    add_dependencies(velmor_media_set velmor_media_stitched)
  endif()
endif()
