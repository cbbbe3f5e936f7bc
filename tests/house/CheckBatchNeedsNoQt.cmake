# The program's batch road must start without any Qt library: the program
# itself needs none (the desktop part is a library it loads only without
# arguments), and that library exports nothing but its entry point. Nor
# does it link libgeotiff or the projection library (opened only to write a
# georeferenced TIFF), or the codec and table libraries, GEOS and GCTP (the
# State Plane projections), each opened the first time a file or a zone needs
# it: a PNG-to-GEN run maps libpng and no other. A run on a State Plane sheet
# still writes the sheet's system.
execute_process(COMMAND readelf -d ${EXE} OUTPUT_VARIABLE exe_deps RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${EXE}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${exe_deps}")
foreach(lib ${needed})
  if(lib MATCHES "libQt|libGL|libOpenGL|libgeotiff|libproj|libtiff|libpng|libjpeg|libshp|libgeos|libgctp")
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

# What a batch run really maps, by the dynamic loader's own account: the
# libraries of run <name> go to variable <name>_loaded.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
function(run_batch name)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files LD_DEBUG_OUTPUT=${WORK}/${name}_loader ${EXE} ${ARGN}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the batch run ${ARGN} failed")
  endif()
  file(GLOB logs ${WORK}/${name}_loader*)
  set(loaded "")
  foreach(log ${logs})
    file(STRINGS ${log} lines REGEX "file=[^ ]+ \\[0\\];  (needed|dynamically loaded)")
    string(APPEND loaded "${lines}\n")
  endforeach()
  set(${name}_loaded "${loaded}" PARENT_SCOPE)
endfunction()

run_batch(png -i ${SAMPLE} -o ${WORK}/sample.gen -c)
if(NOT EXISTS ${WORK}/sample.gen)
  message(FATAL_ERROR "the batch run of ${SAMPLE} wrote no ${WORK}/sample.gen")
endif()
if(NOT png_loaded MATCHES "libpng")
  message(FATAL_ERROR "the loader's account lists no libpng:\n${png_loaded}")
endif()
if(png_loaded MATCHES "(libtiff|libjpeg|libshp|libgeotiff|libproj|libgeos|libgctp|libQt)[^ ]*")
  message(FATAL_ERROR "a PNG-to-GEN run loaded ${CMAKE_MATCH_0}")
endif()

# A State Plane sheet (NAD27 Illinois East, US feet): its lines go out in a
# MIF file whose CoordSys clause names the sheet's transverse Mercator.
set(sheet ${SHARED_DATA}/rgdal/inst/pictures/SP27GTIF.TIF)
if(NOT SHARED_DATA OR NOT EXISTS ${sheet})
  message(STATUS "${sheet} is not there: the State Plane run is skipped")
  return()
endif()
configure_file(${sheet} ${WORK}/sheet.tif COPYONLY)
file(WRITE ${WORK}/run.cmd "Vectorize Map Center\r\nExportVector BiLinear MIF\r\n")
run_batch(sheet -i sheet.tif -s run.cmd -l run.log)
file(READ ${WORK}/sheet.MIF mif LIMIT 4096)
if(NOT mif MATCHES "CoordSys Earth Projection 8, 62, \"survey ft\"")
  file(READ ${WORK}/run.log log)
  message(FATAL_ERROR "the State Plane sheet's MIF names no NAD27 State Plane system:\n${mif}\n${log}")
endif()
if(sheet_loaded MATCHES "libgctp[^ ]*")
  message(STATUS "the State Plane run mapped ${CMAKE_MATCH_0}")
endif()
