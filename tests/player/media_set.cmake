# The media set the player's tests and benches play: one short clip in each form a video host
# serves, made by ffmpeg at build time into ${VELMOR_MEDIA_SET_DIR}. 10 s of a small test picture
# at 10 frames a second with a tone, a key frame every second, so seeks both ways land quickly
# and each file stays a few hundred kilobytes. The picture's top-left quarter turns white at 5 s:
# a bench tells the first frame from past a seek across the middle from those still in flight.
# Each form is one custom command (Ninja makes them side by side); a form with several files
# names its playlist or manifest as its output, and writes it last, so a half-made folder is
# never taken for a whole one.
set(VELMOR_MEDIA_SET_DIR ${CMAKE_BINARY_DIR}/tests/media-set)
set(VELMOR_MEDIA_SET_FILES)

if(FFMPEG_EXECUTABLE)
  set(_ms_in -f lavfi -i testsrc=size=320x180:rate=10 -f lavfi -i sine=frequency=440:sample_rate=44100
      -t 10 -shortest -pix_fmt yuv420p
      -vf "drawbox=x=0:y=0:w=iw/4:h=ih/4:color=white:t=fill:enable='gte(t,5)'")
  set(_ms_h264 -c:v libx264 -g 10 -c:a aac)

  # _ms_file(name comment ffmpeg-args...): one file, written under a temporary name first.
  function(_ms_file name comment)
    set(out ${VELMOR_MEDIA_SET_DIR}/${name})
    get_filename_component(ext ${name} EXT)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VELMOR_MEDIA_SET_DIR}
      COMMAND ${FFMPEG_EXECUTABLE} -y -loglevel error ${ARGN} ${out}.tmp${ext}
      COMMAND ${CMAKE_COMMAND} -E rename ${out}.tmp${ext} ${out}
      COMMENT "Making the media set's ${comment}"
      VERBATIM)
    set(VELMOR_MEDIA_SET_FILES ${VELMOR_MEDIA_SET_FILES} ${out} PARENT_SCOPE)
  endfunction()

  # _ms_folder(folder entry comment ffmpeg-args...): a playlist or manifest with its segments,
  # made in a sibling folder and moved into place whole.
  function(_ms_folder folder entry comment)
    set(dir ${VELMOR_MEDIA_SET_DIR}/${folder})
    set(tmp ${dir}.tmp)
    string(REPLACE "@DIR@" "${tmp}" args "${ARGN}")
    add_custom_command(
      OUTPUT ${dir}/${entry}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${tmp} ${dir}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${tmp}
      COMMAND ${FFMPEG_EXECUTABLE} -y -loglevel error ${args}
      COMMAND ${CMAKE_COMMAND} -E rename ${tmp} ${dir}
      COMMENT "Making the media set's ${comment}"
      VERBATIM)
    set(VELMOR_MEDIA_SET_FILES ${VELMOR_MEDIA_SET_FILES} ${dir}/${entry} PARENT_SCOPE)
  endfunction()

  _ms_file(mp4_faststart.mp4 "MP4 with its index first" ${_ms_in} ${_ms_h264} -movflags +faststart)
  _ms_file(mp4_tail.mp4 "MP4 with its index at the end" ${_ms_in} ${_ms_h264})
  _ms_file(hevc.mkv "HEVC in Matroska" ${_ms_in}
    -c:v libx265 -x265-params log-level=error:keyint=10 -c:a aac)
  _ms_file(vp9.webm "VP9 in WebM" ${_ms_in}
    -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g 10 -c:a libopus)
  _ms_file(audio.mp3 "MP3" -f lavfi -i sine=frequency=440:sample_rate=44100 -t 10
    -c:a libmp3lame -b:a 64k)
  _ms_folder(hls_ts master.m3u8 "HLS with MPEG-TS segments" ${_ms_in} ${_ms_h264}
    -f hls -hls_time 2 -hls_playlist_type vod -hls_segment_filename @DIR@/seg%d.ts
    -master_pl_name master.m3u8 @DIR@/index.m3u8)
  _ms_folder(hls_fmp4 index.m3u8 "HLS with fragmented MP4 segments" ${_ms_in} ${_ms_h264}
    -f hls -hls_time 2 -hls_playlist_type vod -hls_segment_type fmp4
    -hls_fmp4_init_filename init.mp4 -hls_segment_filename @DIR@/seg%d.m4s @DIR@/index.m3u8)
  _ms_folder(dash manifest.mpd "DASH with separate audio and video" ${_ms_in} ${_ms_h264}
    -map 0:v -map 1:a -f dash -seg_duration 2 -use_template 1 -use_timeline 0
    -adaptation_sets "id=0,streams=v id=1,streams=a" @DIR@/manifest.mpd)


  # ---- alternate audio, the on-demand profile, wide pixels ----
  # HLS whose audio is a rendition of its own (EXT-X-MEDIA), apart from the video's variant.
  _ms_folder(hls_renditions master.m3u8 "HLS with its audio a rendition" ${_ms_in} ${_ms_h264}
    -map 0:v -map 1:a -f hls -hls_time 2 -hls_playlist_type vod
    -var_stream_map "v:0,agroup:audio a:0,agroup:audio,default:yes"
    -master_pl_name master.m3u8 -hls_segment_filename @DIR@/s%v_%d.ts @DIR@/s%v.m3u8)
  # HLS of pixels wider than they are high (4:3), in a media playlist alone: no master names
  # its RESOLUTION, and the demux leaves its size to the decoder.
  _ms_folder(hls_wide index.m3u8 "HLS of wide pixels" -f lavfi -i testsrc=size=320x180:rate=10
    -t 4 -pix_fmt yuv420p -vf setsar=4/3 -c:v libx264 -g 10 -f hls -hls_time 2
    -hls_playlist_type vod -hls_segment_filename @DIR@/seg%d.ts @DIR@/index.m3u8)
  # DASH's on-demand profile: one file a stream, its segments found by its sidx. ffmpeg's muxer
  # makes the files; the manifests, good and hostile, are written over them.
  set(_od_dir ${VELMOR_MEDIA_SET_DIR}/dash_ondemand)
  add_custom_command(
    OUTPUT ${_od_dir}/manifest.mpd
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_od_dir}.tmp ${_od_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_od_dir}.tmp
    COMMAND ${FFMPEG_EXECUTABLE} -y -loglevel error ${_ms_in} ${_ms_h264} -map 0:v -map 1:a
      -f dash -single_file 1 -global_sidx 1 -seg_duration 2
      -adaptation_sets "id=0,streams=v id=1,streams=a" ${_od_dir}.tmp/ffmpeg.mpd
    COMMAND ${CMAKE_COMMAND} -DDIR=${_od_dir}.tmp -P ${CMAKE_CURRENT_LIST_DIR}/dash_on_demand.cmake
    COMMAND ${CMAKE_COMMAND} -E rename ${_od_dir}.tmp ${_od_dir}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/dash_on_demand.cmake
    COMMENT "Making the media set's DASH of the on-demand profile"
    VERBATIM)
  list(APPEND VELMOR_MEDIA_SET_FILES ${_od_dir}/manifest.mpd)
  # ---- end of alternate audio, the on-demand profile, wide pixels ----

  add_custom_target(velmor_media_set DEPENDS ${VELMOR_MEDIA_SET_FILES})
endif()
