# Moving code around lowers no house count. On a copy of the files the
# counter reads, three moves are made that change nothing the counts stand
# for: the comment and blank lines of three region files are deleted, three
# free functions declared in the document's header move into a header it
# includes, and a view tells a list that it is saved and the document that
# the image changed. The counter then finds region_code_lines and
# document_public_surface as on the tree, marking_decisions two more (the
# view's two calls), and every other count as on the tree.
#
#   cmake -DSOURCE=<tree> -DCTAGS=<universal ctags> -DWORK=<scratch folder> -P HouseCountMoves.cmake

if(NOT SOURCE OR NOT CTAGS OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DSOURCE=<tree> -DCTAGS=<universal ctags> -DWORK=<folder> -P HouseCountMoves.cmake")
endif()
set(counter ${CMAKE_CURRENT_LIST_DIR}/HouseCounts.cmake)

# The figures of the counter on a tree, as <prefix>_<name>, and the names
# as <prefix>_names.
function(figures prefix tree)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${tree} -DCTAGS=${CTAGS} -DFIGURES=${WORK}/${prefix}.txt
                          -P ${counter}
                  RESULT_VARIABLE rc ERROR_VARIABLE errors)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the house counter failed on ${tree}:\n${errors}")
  endif()
  file(STRINGS ${WORK}/${prefix}.txt lines)
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([a-z_]+) ([0-9]+)$")
      list(APPEND names ${CMAKE_MATCH_1})
      set(${prefix}_${CMAKE_MATCH_1} ${CMAKE_MATCH_2} PARENT_SCOPE)
    endif()
  endforeach()
  set(${prefix}_names ${names} PARENT_SCOPE)
endfunction()

# The number of lines of a text.
function(line_count var text)
  string(REGEX MATCHALL "\n" ends "${text}")
  list(LENGTH ends n)
  set(${var} ${n} PARENT_SCOPE)
endfunction()

# --- the copy: only what the counter reads ---
set(copy ${WORK}/tree)
file(REMOVE_RECURSE ${copy})
foreach(dir Zel Platform Pixkit)
  file(COPY ${SOURCE}/${dir} DESTINATION ${copy} FILES_MATCHING PATTERN "*.h" PATTERN "*.c" PATTERN "*.cpp")
endforeach()
file(COPY ${SOURCE}/tests/house/counts DESTINATION ${copy}/tests/house)

# --- 1. the comment and blank lines of three region files deleted ---
file(GLOB region_files ${copy}/Zel/formats/Region*.cpp ${copy}/Zel/formats/Region*.h ${copy}/Zel/geometry/Ring*.cpp
                       ${copy}/Zel/geometry/Ring*.h)
list(SORT region_files)
set(stripped "")
foreach(file IN LISTS region_files)
  file(READ ${file} text)
  line_count(before "${text}")
  string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" text "\n${text}")
  set(previous "")
  while(NOT text STREQUAL previous)
    set(previous "${text}")
    string(REGEX REPLACE "\n[ \t]*\n" "\n" text "${text}")
  endwhile()
  string(REGEX REPLACE "^\n" "" text "${text}")
  line_count(after "${text}")
  if(after LESS before)
    file(WRITE ${file} "${text}")
    math(EXPR gone "${before} - ${after}")
    list(APPEND stripped "${file} (${gone} lines)")
    list(LENGTH stripped n)
    if(n EQUAL 3)
      break()
    endif()
  endif()
endforeach()
list(LENGTH stripped n)
if(NOT n EQUAL 3)
  message(FATAL_ERROR "found ${n} region files with comment or blank lines to delete, not 3: ${stripped}")
endif()

# --- 2. three free functions' declarations moved from ZelDoc.h into a header it includes ---
set(doc_header ${copy}/Zel/app/ZelDoc.h)
file(READ ${doc_header} doc_text)
set(target "")
string(REGEX MATCHALL "\n#include \"[^\"]+\"" includes "${doc_text}")
foreach(include IN LISTS includes)
  string(REGEX REPLACE "^\n#include \"([^\"]+)\"$" "\\1" name "${include}")
  if(NOT name MATCHES "^app/(Doc[A-Z]|ZelDoc)" AND EXISTS ${copy}/Zel/${name})
    set(target ${copy}/Zel/${name})
    break()
  endif()
endforeach()
if(NOT target)
  message(FATAL_ERROR "ZelDoc.h includes no header of Zel beside the document's own")
endif()
execute_process(COMMAND ${CTAGS} --language-force=C++ --kinds-C++=p --fields=+KZ -o - ${doc_header}
                OUTPUT_VARIABLE tags RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ctags failed on ${doc_header}")
endif()
string(REPLACE ";" "," tags "${tags}")
string(REPLACE "\n" ";" tags "${tags}")
set(moved "")
set(moved_text "\n")
foreach(tag IN LISTS tags)
  if(NOT tag MATCHES "\tscope:" AND tag MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\t.*\tprototype(\t|$)")
    set(name ${CMAKE_MATCH_1})
    # Declared on one line of its own at the left edge.
    if("${doc_text}" MATCHES "\n([A-Za-z_][^\n]*[^A-Za-z0-9_]${name}\\([^\n]*\\)[ \t]*;)[ \t]*\n")
      set(line "${CMAKE_MATCH_1}")
      string(REPLACE "\n${line}" "" doc_text "${doc_text}")
      string(APPEND moved_text "${line}\n")
      list(APPEND moved ${name})
      list(LENGTH moved n)
      if(n EQUAL 3)
        break()
      endif()
    endif()
  endif()
endforeach()
list(LENGTH moved n)
if(NOT n EQUAL 3)
  message(FATAL_ERROR "found ${n} free functions declared on a line of their own in ZelDoc.h, not 3: ${moved}")
endif()
file(WRITE ${doc_header} "${doc_text}")
file(APPEND ${target} "${moved_text}")

# --- 3. a view that tells a list it is saved and the document that the image changed ---
file(GLOB view_files ${copy}/Zel/view/*.cpp)
list(SORT view_files)
list(GET view_files 0 view_file)
file(APPEND ${view_file} "
void TellTheParts(CZelDoc &doc, CChainList &lines)
{
    lines.NoteSaved();
    doc.ImagePixelsChanged();
}
")

# --- the counts before and after ---
figures(before ${SOURCE})
figures(after ${copy})
set(expected_region_code_lines ${before_region_code_lines})
set(expected_document_public_surface ${before_document_public_surface})
math(EXPR expected_marking_decisions "${before_marking_decisions} + 2")
set(why_region_code_lines "deleting the comment and blank lines of ${stripped}")
set(why_document_public_surface "moving the declarations of ${moved} from ZelDoc.h into ${target}")
set(why_marking_decisions "calling NoteSaved() and ImagePixelsChanged() in ${view_file}")
set(wrong "")
foreach(name IN LISTS before_names)
  if(NOT DEFINED expected_${name})
    set(expected_${name} ${before_${name}})
    set(why_${name} "the three moves, which touch nothing it counts")
  endif()
  if(NOT after_${name} EQUAL expected_${name})
    string(APPEND wrong "  ${name} is ${after_${name}} after ${why_${name}}; it is ${before_${name}} on the tree "
                        "and should be ${expected_${name}}\n")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "moving code around changed the house counts (the copy is in ${copy}):\n${wrong}")
endif()
message(STATUS "the moves leave the counts as they should be (marking_decisions ${before_marking_decisions} -> "
               "${after_marking_decisions}; the others unchanged)")
