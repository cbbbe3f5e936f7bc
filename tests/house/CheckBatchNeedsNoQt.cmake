# The program's batch road must start without any Qt library: the program
# itself needs none (the desktop part is a library it loads only without
# arguments), and that library exports nothing but its entry point. Nor
# does it link libgeotiff or the projection library (opened only to write a
# georeferenced TIFF), or the codec and table libraries and GEOS, each opened
# the first time a file needs it: a PNG-to-GEN run maps libpng and no other.
execute_process(COMMAND readelf -d ${EXE} OUTPUT_VARIABLE exe_deps RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${EXE}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${exe_deps}")
foreach(lib ${needed})
  if(lib MATCHES "libQt|libGL|libOpenGL|libgeotiff|libproj|libtiff|libpng|libjpeg|libshp|libgeos")
    message(FATAL_ERROR "the program needs ${lib}; a batch run would load it")
  endif()
endforeach()

if(DESKTOP)
  execute_process(COMMAND nm -D --defined-only ${DESKTOP} OUTPUT_VARIABLE nm_out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${DESKTOP}")
  endif()
  string(REPLACE "\n" ";" lines "${nm_out}")
  foreach(line ${lines})
    if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ @]+)")
      set(sym ${CMAKE_MATCH_1})
      # Linker markers and the icon resource's own init and clean-up functions.
      if(NOT sym STREQUAL "ZelRunDesktop" AND NOT sym MATCHES "^(_init|_fini|_edata|_end|__bss_start|_Z[0-9]+q(Init|Cleanup)Resources_zel_iconsv)$")
        message(FATAL_ERROR "the desktop library exports ${sym}")
      endif()
    endif()
  endforeach()
endif()

# What a batch run really maps, by the dynamic loader's own account.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files LD_DEBUG_OUTPUT=${WORK}/loader
                        ${EXE} -i ${SAMPLE} -o ${WORK}/sample.gen -c
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/sample.gen)
  message(FATAL_ERROR "the batch run of ${SAMPLE} failed")
endif()
file(GLOB logs ${WORK}/loader*)
set(loaded "")
foreach(log ${logs})
  file(STRINGS ${log} lines REGEX "file=[^ ]+ \\[0\\];  (needed|dynamically loaded)")
  string(APPEND loaded "${lines}\n")
endforeach()
if(NOT loaded MATCHES "libpng")
  message(FATAL_ERROR "the loader's account lists no libpng:\n${loaded}")
endif()
if(loaded MATCHES "(libtiff|libjpeg|libshp|libgeotiff|libproj|libgeos|libQt)[^ ]*")
  message(FATAL_ERROR "a PNG-to-GEN run loaded ${CMAKE_MATCH_0}")
endif()
