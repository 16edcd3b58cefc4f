# cmake -DDIR=<folder> -P dash_on_demand.cmake
#
# Writes the on-demand profile's manifests over the single files ffmpeg's dash muxer made there
# (-single_file 1 -global_sidx 1; its own manifest, ffmpeg.mpd, lists byte ranges instead): each
# Representation a BaseURL and a SegmentBase whose indexRange is the file's sidx box and whose
# Initialization range is what comes before it. manifest.mpd is that; hostile.mpd names the
# moov box as the index and the ftyp box alone as the initialization, as a host may.

# The boxes at the top of an MP4 file: "type first last;..." for each.
function(_top_boxes file out)
  file(SIZE ${file} size)
  set(at 0)
  set(boxes "")
  while(at LESS size)
    file(READ ${file} head OFFSET ${at} LIMIT 8 HEX)
    string(SUBSTRING "${head}" 0 8 length_hex)
    string(SUBSTRING "${head}" 8 8 type_hex)
    math(EXPR length "0x${length_hex}")
    if(length LESS 8)
      message(FATAL_ERROR "${file}: a box of ${length} bytes at ${at}")
    endif()
    # The four letters of the type, from their hex.
    set(type "")
    foreach(i 0 2 4 6)
      string(SUBSTRING "${type_hex}" ${i} 2 byte)
      math(EXPR code "0x${byte}")
      string(ASCII ${code} letter)
      string(APPEND type "${letter}")
    endforeach()
    math(EXPR last "${at} + ${length} - 1")
    list(APPEND boxes "${type}:${at}:${last}")
    math(EXPR at "${at} + ${length}")
  endwhile()
  set(${out} "${boxes}" PARENT_SCOPE)
endfunction()

function(_box boxes type out_first out_last)
  foreach(box ${boxes})
    string(REPLACE ":" ";" parts "${box}")
    list(GET parts 0 name)
    if(name STREQUAL type)
      list(GET parts 1 first)
      list(GET parts 2 last)
      set(${out_first} ${first} PARENT_SCOPE)
      set(${out_last} ${last} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no ${type} box")
endfunction()

file(READ ${DIR}/ffmpeg.mpd ffmpeg_mpd)
string(REGEX MATCHALL "codecs=\"[^\"]*\"" codecs "${ffmpeg_mpd}")
string(REGEX MATCHALL "bandwidth=\"[0-9]+\"" bandwidths "${ffmpeg_mpd}")
list(GET codecs 0 video_codecs)
list(GET codecs 1 audio_codecs)
list(GET bandwidths 0 video_bandwidth)
list(GET bandwidths 1 audio_bandwidth)

foreach(stream 0 1)
  _top_boxes(${DIR}/ffmpeg-stream${stream}.mp4 boxes)
  _box("${boxes}" sidx sidx_first_${stream} sidx_last_${stream})
  _box("${boxes}" moov moov_first_${stream} moov_last_${stream})
  _box("${boxes}" ftyp ftyp_first_${stream} ftyp_last_${stream})
  math(EXPR init_last_${stream} "${sidx_first_${stream}} - 1")
endforeach()

function(_manifest name index0 init0 index1 init1)
  file(WRITE ${DIR}/${name}
"<?xml version=\"1.0\" encoding=\"utf-8\"?>
<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\"
  type=\"static\" mediaPresentationDuration=\"PT10.0S\" minBufferTime=\"PT4.0S\">
  <Period id=\"0\">
    <AdaptationSet id=\"0\" contentType=\"video\" segmentAlignment=\"true\">
      <Representation id=\"0\" mimeType=\"video/mp4\" ${video_codecs} ${video_bandwidth} width=\"320\" height=\"180\">
        <BaseURL>ffmpeg-stream0.mp4</BaseURL>
        <SegmentBase indexRange=\"${index0}\"><Initialization range=\"${init0}\"/></SegmentBase>
      </Representation>
    </AdaptationSet>
    <AdaptationSet id=\"1\" contentType=\"audio\" segmentAlignment=\"true\">
      <Representation id=\"1\" mimeType=\"audio/mp4\" ${audio_codecs} ${audio_bandwidth} audioSamplingRate=\"44100\">
        <BaseURL>ffmpeg-stream1.mp4</BaseURL>
        <SegmentBase indexRange=\"${index1}\"><Initialization range=\"${init1}\"/></SegmentBase>
      </Representation>
    </AdaptationSet>
  </Period>
</MPD>
")
endfunction()

_manifest(hostile.mpd "${moov_first_0}-${moov_last_0}" "${ftyp_first_0}-${ftyp_last_0}"
  "${moov_first_1}-${moov_last_1}" "${ftyp_first_1}-${ftyp_last_1}")
# Last: the folder's entry.
_manifest(manifest.mpd "${sidx_first_0}-${sidx_last_0}" "0-${init_last_0}"
  "${sidx_first_1}-${sidx_last_1}" "0-${init_last_1}")
