# Counts of things the house wants fewer of, each held to a limit equal to
# its figure: the test prints every figure with the files that hold it, and
# fails when one grows past its limit, or falls under it until the limit is
# lowered to the figure. Limits only go down: never raise one to let code in
# (a counter redefined to count more starts at the figure it finds, which is
# no raise). Each counts a property, whatever its spelling, and what words
# in the files say is read from their code only: comments and the contents
# of texts ("..." and '...') are left out.
#
#   document_public_surface  public functions and data members of the project
#                          document CZelDoc and of its parts (the classes and
#                          structs of its data members, e.g. CDocRaster and
#                          the plain values of CDocSettings), their
#                          constructors included; the free functions declared
#                          beside them (each once, however often declared);
#                          and the document's makers: the public functions of
#                          a type that those functions take which return that
#                          type (CImageOp::RotateImage(angle) for
#                          CDocRaster::Apply), wherever the type is declared
#                          in Zel. By Universal Ctags over the document's
#                          headers (Zel/app/ZelDoc.h, Doc*.h) and every header
#                          of Zel they include, followed to the end (a
#                          declaration moved into an included header is still
#                          the document's; a system, Qt, Platform or Pixkit
#                          header is not followed; a lambda declares nothing),
#                          and for the makers over Zel's headers
#   document_friends       friend declarations in the document and its parts
#   part_reaches           a document's part reached from outside the
#                          document's own class: doc.m_raster..., m_doc.m_vectors...,
#                          pDoc->m_georef... (any expression naming a document
#                          followed by a member of CZelDoc that is a part)
#   flag_calls             calls of a setter of a "modified" flag, of any name
#                          (Set..., Mark..., Clear..., Reset...Modified(...)), and
#                          writes to another object's ...modified member, outside
#                          the lists' own files (Zel/vector but for its dialog
#                          models, the owning list platform/OwningList.h,
#                          Zel/georef's control points and world file, the
#                          trained characters' Zel/vectorize/CharRecog) and
#                          the document's (Zel/app/ZelDoc.*, Doc*, ProjectFile.cpp)
#   edit_refs_kept         a reference or pointer to the part of an Edit...()
#                          temporary kept past the statement that made it
#                          (X &x = *doc->EditX(...), &*doc->EditX(...))
#   empty_edit_scopes      an Edit...() call that is a statement of its own, which
#                          edits nothing and only counts a change
#   list_public_members    data members with access public in classes CChainList
#                          and CPtList (universal ctags over Zel/vector/ChainList.h
#                          and PtList.h)
#   thread_files           files outside Platform/ that start threads of their own
#                          (hold a std::thread or std::jthread, call std::async or
#                          pthread_create, make or derive a QThread, QtConcurrent;
#                          std::thread::hardware_concurrency starts none)
#   marking_decisions      an edit of the document's that says it marks its part
#                          changed (kToolChange, DocEditCount::Change,
#                          ChangeNotCounted) or a call that takes a mark back
#                          (...LeftUnchanged(), ...GivenBack(), LinesLeft::GivenBack),
#                          or a call that tells a part it is saved or not, or
#                          that the image changed (NoteSaved(), ForgetSaved(),
#                          ImagePixelsChanged(); declaring one is no call),
#                          outside the lists' and the document's own files (as
#                          flag_calls): whether a part is modified follows from
#                          its data, never from its callers
#   region_code_lines      lines of code (a line that holds only a comment or
#                          nothing is none; a brace is code) of the region and
#                          polygon code wherever it lives: Zel/formats/Region*,
#                          the exact ring tests and overlay Zel/geometry/Ring*,
#                          the clipper Zel/vectorize/PolygonClipper*, and any
#                          file of the program that declares an overlay of
#                          polygons or rings at file scope (ClipPolygons, OverlayRings,
#                          UnionRings, DifferencePolygon...) or calls a
#                          polygon library's overlay or repair (GEOS's
#                          union, difference, intersection, make-valid,
#                          polygonize, noding, snapping; Clipper's)
#   long_functions         functions of more than 120 lines (from the line of
#                          the name to the closing brace) in Pixkit, Platform
#                          and Zel, by Universal Ctags' start and end lines
#
# Pixkit's exported functions are held by pixkit_exports (exactly the
# published names), so they are not counted here.
set(limits
  document_public_surface 308
  document_friends 0
  part_reaches 0
  flag_calls 0
  edit_refs_kept 0
  empty_edit_scopes 0
  list_public_members 8
  thread_files 0
  marking_decisions 0
  region_code_lines 1749
  long_functions 0
)

# Each counter is checked first against the hand count of a small file
# (tests/house/counts/*), so a change of ctags or of a pattern that would
# make a count blind fails here instead of passing quietly.
set(hand_counts
  document_public_surface 25
  region_code_lines 21
  document_friends 3
  part_reaches 6
  flag_calls 9
  edit_refs_kept 7
  empty_edit_scopes 3
  list_public_members 5
  thread_files 2
  long_functions 2
  marking_decisions 12
)

if(NOT SOURCE)
  message(FATAL_ERROR "usage: cmake -DSOURCE=<tree> -DCTAGS=<universal ctags> [-DFIGURES=<file>] -P HouseCounts.cmake")
endif()
if(NOT CTAGS)
  message(FATAL_ERROR "no ctags found: install Universal Ctags (Debian package universal-ctags)")
endif()
execute_process(COMMAND ${CTAGS} --version OUTPUT_VARIABLE ctags_version RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT ctags_version MATCHES "Universal Ctags")
  message(FATAL_ERROR "${CTAGS} is not Universal Ctags (Debian package universal-ctags)")
endif()

# A table of names and numbers: <prefix>_names lists the names, and
# <prefix>_value_<name> holds each one's number.
function(read_table table prefix)
  set(names "")
  set(name "")
  foreach(item IN LISTS table)
    if(name)
      set(${prefix}_value_${name} ${item} PARENT_SCOPE)
      list(APPEND names ${name})
      set(name "")
    else()
      set(name ${item})
    endif()
  endforeach()
  set(${prefix}_names ${names} PARENT_SCOPE)
endfunction()

# The ctags of the files as lines "name<TAB>file<TAB>...<TAB>fields", the
# characters that would split or join them as list items replaced.
function(ctags_lines var kinds)
  execute_process(COMMAND ${CTAGS} --sort=no --language-force=C++ --kinds-C++=${kinds} --fields=+aKZtS -o - ${ARGN}
                  OUTPUT_VARIABLE tags RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ctags failed on ${ARGN}")
  endif()
  string(REPLACE ";" "," tags "${tags}")
  string(REPLACE "[" "(" tags "${tags}")
  string(REPLACE "]" ")" tags "${tags}")
  string(REPLACE "\n" ";" tags "${tags}")
  set(${var} "${tags}" PARENT_SCOPE)
endfunction()

# The name of a ctags line.
function(tag_name var tag)
  string(REGEX MATCH "^[^\t]*" name "${tag}")
  set(${var} "${name}" PARENT_SCOPE)
endfunction()

# The document's parts: the classes and structs of CZelDoc's data members
# that the headers define (a COLORREF constant is none), and the names of
# those members.
function(document_parts classes_var members_var)
  ctags_lines(tags m ${ARGN})
  ctags_lines(defined cs ${ARGN})
  set(classes "")
  set(members "")
  foreach(tag IN LISTS tags)
    if(tag MATCHES "^([A-Za-z0-9_]+)\t.*\tscope:class:CZelDoc\t.*typeref:typename:([A-Za-z0-9_]+)(\t|$)")
      set(member ${CMAKE_MATCH_1})
      set(class ${CMAKE_MATCH_2})
      foreach(definition IN LISTS defined)
        if(definition MATCHES "^${class}\t")
          list(APPEND members ${member})
          list(APPEND classes ${class})
          break()
        endif()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES classes)
  set(${classes_var} ${classes} PARENT_SCOPE)
  set(${members_var} ${members} PARENT_SCOPE)
endfunction()

# The files with the headers they include, followed to the end: an
# #include "name" found beside the including file or in root (a system, Qt,
# Platform or Pixkit header is not followed).
function(included_headers var root)
  set(found "")
  foreach(file ${ARGN})
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND found ${file})
  endforeach()
  set(todo ${found})
  while(todo)
    list(POP_FRONT todo file)
    get_filename_component(dir ${file} DIRECTORY)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "\"([^\"]+)\"")
        continue()
      endif()
      set(name ${CMAKE_MATCH_1})
      foreach(candidate ${dir}/${name} ${root}/${name})
        get_filename_component(candidate ${candidate} ABSOLUTE)
        file(RELATIVE_PATH rel ${root} ${candidate})
        if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate} AND NOT rel MATCHES "^\\.\\./")
          list(FIND found ${candidate} known)
          if(known EQUAL -1)
            list(APPEND found ${candidate})
            list(APPEND todo ${candidate})
          endif()
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# The public functions and data members of the document and its parts, the
# free functions declared beside them, and the makers of the types those
# functions take, found in the headers of the list named by makers_var; and
# a line of figures per class (for the message).
function(count_document_public_surface var where_var makers_var)
  document_parts(parts unused ${ARGN})
  ctags_lines(tags fpm ${ARGN})
  set(n 0)
  set(where "")
  set(taken "")
  foreach(class CZelDoc ${parts})
    set(k 0)
    foreach(tag IN LISTS tags)
      if(tag MATCHES "\tscope:(class|struct):${class}\t" AND tag MATCHES "\taccess:public(\t|$)")
        math(EXPR k "${k} + 1")
        if(tag MATCHES "\tsignature:([^\t]*)")
          string(APPEND taken " ${CMAKE_MATCH_1}")
        endif()
      endif()
    endforeach()
    math(EXPR n "${n} + ${k}")
    string(APPEND where "    ${k} ${class}\n")
  endforeach()

  # A free function is one declaration whatever the file or the number of
  # times it is declared: by name and parameters (in the message, under the
  # first file that declares it).
  set(free "")
  set(free_files "")
  foreach(tag IN LISTS tags)
    if(NOT tag MATCHES "\tscope:(class|struct|union):" AND tag MATCHES "\t(function|prototype)\t"
       AND tag MATCHES "\tsignature:([^\t]*)")
      set(signature "${CMAKE_MATCH_1}")
      tag_name(name "${tag}")
      if(name MATCHES "^__anon")
        continue() # a lambda in an inline body declares nothing
      endif()
      string(APPEND taken " ${signature}")
      list(FIND free "${name}${signature}" known)
      if(known EQUAL -1)
        list(APPEND free "${name}${signature}")
        string(REGEX MATCH "^[^\t]*\t([^\t]*)" file "${tag}")
        set(file_id "${CMAKE_MATCH_1}")
        string(MAKE_C_IDENTIFIER "${file_id}" file_id)
        if(NOT DEFINED free_in_${file_id})
          set(free_in_${file_id} 0)
          list(APPEND free_files "${CMAKE_MATCH_1}")
        endif()
        math(EXPR free_in_${file_id} "${free_in_${file_id}} + 1")
      endif()
    endif()
  endforeach()
  list(LENGTH free k)
  math(EXPR n "${n} + ${k}")
  string(APPEND where "    ${k} free functions\n")
  foreach(file IN LISTS free_files)
    string(MAKE_C_IDENTIFIER "${file}" file_id)
    file(RELATIVE_PATH rel ${SOURCE} ${file})
    string(APPEND where "      ${free_in_${file_id}} in ${rel}\n")
  endforeach()

  # The makers: a type's public functions that return the type, for the
  # types named in the parameters above (the document and its parts aside,
  # whose functions are counted already).
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" taken_names "${taken}")
  list(REMOVE_DUPLICATES taken_names)
  list(REMOVE_ITEM taken_names CZelDoc ${parts})
  set(maker_types "")
  if(${makers_var})
    ctags_lines(maker_tags fp ${${makers_var}})
    foreach(tag IN LISTS maker_tags)
      if(tag MATCHES "\taccess:public(\t|$)" AND tag MATCHES "\tscope:(class|struct):([A-Za-z0-9_]+)\t")
        set(type ${CMAKE_MATCH_2})
        list(FIND taken_names ${type} taken)
        if(taken GREATER -1 AND tag MATCHES "\ttyperef:typename:${type}(\t|$)")
          if(NOT DEFINED makers_of_${type})
            set(makers_of_${type} 0)
            list(APPEND maker_types ${type})
          endif()
          math(EXPR makers_of_${type} "${makers_of_${type}} + 1")
        endif()
      endif()
    endforeach()
  endif()
  foreach(type IN LISTS maker_types)
    math(EXPR n "${n} + ${makers_of_${type}}")
    string(APPEND where "    ${makers_of_${type}} makers of ${type}\n")
  endforeach()
  set(${var} ${n} PARENT_SCOPE)
  set(${where_var} "${where}" PARENT_SCOPE)
endfunction()

# The public data members of the feature lists CChainList and CPtList.
function(count_list_public_members var)
  execute_process(COMMAND ${CTAGS} -x --language-force=C++ --kinds-C++=m --fields=+a
                          "--_xformat=%N %s %a" ${ARGN}
                  OUTPUT_VARIABLE tags RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ctags failed on ${ARGN}")
  endif()
  string(REGEX MATCHALL "[^ \n]+ (CChainList|CPtList) public(\n|$)" found "${tags}")
  list(LENGTH found n)
  set(${var} ${n} PARENT_SCOPE)
endfunction()

# The code of a file as a list of its lines, comments left out and the
# contents of string and character literals emptied ("" and ''), so that
# neither a comment nor a text is counted as code. A semicolon is
# <semicolon>, a square bracket <lsb> or <rsb>, so that no line splits or
# joins another in the list.
function(code_lines var file)
  file(READ ${file} text)
  string(REGEX REPLACE "\\\\[^\n]" "_" text "${text}")
  string(REPLACE "\\" " " text "${text}")
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<lsb>" text "${text}")
  string(REPLACE "]" "<rsb>" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(lines "")
  set(in_comment FALSE)
  foreach(line IN LISTS text)
    set(code "")
    set(rest "${line}")
    while(NOT rest STREQUAL "")
      if(in_comment)
        string(FIND "${rest}" "*/" at)
        if(at EQUAL -1)
          break()
        endif()
        math(EXPR at "${at} + 2")
        string(SUBSTRING "${rest}" ${at} -1 rest)
        set(in_comment FALSE)
        string(APPEND code " ")
      else()
        if(rest MATCHES "^([^\"'/]+)(.*)$")
          string(APPEND code "${CMAKE_MATCH_1}")
          set(rest "${CMAKE_MATCH_2}")
        endif()
        if(rest STREQUAL "" OR rest MATCHES "^//")
          break()
        elseif(rest MATCHES "^/\\*(.*)$")
          set(rest "${CMAKE_MATCH_1}")
          set(in_comment TRUE)
        elseif(rest MATCHES "^(\"[^\"]*\"|'[^']*')(.*)$")
          string(SUBSTRING "${CMAKE_MATCH_1}" 0 1 quote)
          string(APPEND code "${quote}${quote}")
          set(rest "${CMAKE_MATCH_2}")
        elseif(rest MATCHES "^(.)(.*)$")
          string(APPEND code "${CMAKE_MATCH_1}")
          set(rest "${CMAKE_MATCH_2}")
        endif()
      endif()
    endwhile()
    list(APPEND lines "${code}")
  endforeach()
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

# Occurrences of the regular expression in the code of the files (comments
# and texts left out), with the files that hold them (for the message). A
# regular expression finds a semicolon of the line as <semicolon> (which
# keeps it from splitting the matches). Only a file whose text holds the
# expression somewhere is read as code.
function(count_matches var where_var regex)
  set(n 0)
  set(where "")
  string(REPLACE "<semicolon>" ";" raw_regex "${regex}")
  foreach(file ${ARGN})
    file(STRINGS ${file} lines REGEX "${raw_regex}" LIMIT_COUNT 1)
    if(NOT lines)
      continue()
    endif()
    code_lines(lines ${file})
    set(in_file 0)
    foreach(line IN LISTS lines)
      string(REGEX MATCHALL "${regex}" hits "${line}")
      list(LENGTH hits k)
      math(EXPR in_file "${in_file} + ${k}")
    endforeach()
    if(in_file GREATER 0)
      math(EXPR n "${n} + ${in_file}")
      file(RELATIVE_PATH rel ${SOURCE} ${file})
      string(APPEND where "    ${in_file} ${rel}\n")
    endif()
  endforeach()
  set(${var} ${n} PARENT_SCOPE)
  set(${where_var} "${where}" PARENT_SCOPE)
endfunction()

# The files whose code (comments and texts left out) holds the regular
# expression, a semicolon in it written <semicolon>.
function(files_with_code var regex)
  set(files "")
  string(REPLACE "<semicolon>" ";" raw_regex "${regex}")
  foreach(file ${ARGN})
    file(STRINGS ${file} lines REGEX "${raw_regex}" LIMIT_COUNT 1)
    if(lines)
      code_lines(lines ${file})
      foreach(line IN LISTS lines)
        if(line MATCHES "${regex}")
          list(APPEND files ${file})
          break()
        endif()
      endforeach()
    endif()
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# The files whose code holds the regular expression at least once.
function(count_files var where_var regex)
  files_with_code(files "${regex}" ${ARGN})
  list(LENGTH files n)
  set(where "")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel ${SOURCE} ${file})
    string(APPEND where "    ${rel}\n")
  endforeach()
  set(${var} ${n} PARENT_SCOPE)
  set(${where_var} "${where}" PARENT_SCOPE)
endfunction()

# The code lines of the files: lines that hold code, however little (a
# brace), not those that hold only comments or nothing; with each file's
# figure (for the message).
function(count_code_lines var where_var)
  set(n 0)
  set(where "")
  foreach(file ${ARGN})
    code_lines(lines ${file})
    set(k 0)
    foreach(line IN LISTS lines)
      if(line MATCHES "[^ \t\r]")
        math(EXPR k "${k} + 1")
      endif()
    endforeach()
    math(EXPR n "${n} + ${k}")
    file(RELATIVE_PATH rel ${SOURCE} ${file})
    string(APPEND where "    ${k} ${rel}\n")
  endforeach()
  set(${var} ${n} PARENT_SCOPE)
  set(${where_var} "${where}" PARENT_SCOPE)
endfunction()

# The files that hold polygon overlay code by what their code says, whatever
# their names: a declaration at file scope of an overlay of polygons or
# rings (the operation's word followed by the polygons' or rings',
# ClipPolygons, OverlayRingArea), or a call of a polygon library's overlay
# or repair.
function(polygon_code_files var)
  files_with_code(files "${polygon_overlay_regex}" ${ARGN})
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# The functions of more than 120 lines, with their files and lengths (for
# the message).
function(count_long_functions var where_var)
  execute_process(COMMAND ${CTAGS} -x --kinds-C=f --kinds-C++=f --fields=+ne "--_xformat=%n %e %N %F" ${ARGN}
                  OUTPUT_VARIABLE tags RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ctags failed on the sources")
  endif()
  string(REPLACE ";" "," tags "${tags}")
  string(REPLACE "\n" ";" tags "${tags}")
  set(n 0)
  set(where "")
  foreach(tag IN LISTS tags)
    if(tag MATCHES "^([0-9]+) ([0-9]+) ([^ ]+) (.+)$")
      math(EXPR length "${CMAKE_MATCH_2} - ${CMAKE_MATCH_1} + 1")
      if(length GREATER 120)
        math(EXPR n "${n} + 1")
        set(name ${CMAKE_MATCH_3})
        file(RELATIVE_PATH rel ${SOURCE} ${CMAKE_MATCH_4})
        string(APPEND where "    ${length} ${name} (${rel})\n")
      endif()
    endif()
  endforeach()
  set(${var} ${n} PARENT_SCOPE)
  set(${where_var} "${where}" PARENT_SCOPE)
endfunction()

# An expression that names a document (doc, m_doc, pDoc, GetDocument(),
# Doc() ...) followed by one of the members (a regular expression).
function(part_reach_regex var members)
  string(REPLACE ";" "|" alternatives "${members}")
  set(${var} "[A-Za-z_]*[Dd]oc[A-Za-z0-9_]*(\\(\\))?[ \t]*(\\.|->)[ \t]*(${alternatives})[^A-Za-z0-9_]" PARENT_SCOPE)
endfunction()

set(friend_regex "^[ \t]*friend[ \t]")
set(flag_call_regex "((Set|Mark|Clear|Reset)[A-Za-z0-9_]*Modified[A-Za-z0-9_]*[ \t]*\\(|(\\.|->)[ \t]*m_[A-Za-z0-9_]*[mM]odified[ \t]*(=[^=]|\\+\\+|--|[-+|&^]=))")
set(edit_kept_regex "([&*][ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*\\*|&\\*)[ \t]*[A-Za-z_][A-Za-z0-9_>().:-]*Edit[A-Z][A-Za-z]*\\(")
set(empty_edit_regex "^[ \t]*[A-Za-z_][A-Za-z0-9_().:>-]*(\\.|->)Edit[A-Z][A-Za-z]*\\([^()]*\\)[ \t]*<semicolon>")
set(polygon_overlay_regex "(^[A-Za-z_][^(]*[^A-Za-z0-9_](Try)?(Clip|Overlay|Union|Unite|Intersect|Intersection|Subtract|Difference)(Polygons?|Rings?)[A-Za-z0-9_]*[ \t]*\\(|GEOS[A-Za-z]*(Intersection|Union|Difference|MakeValid|Polygonize|Node|Snap|Buffer|ClipByRect)|Clipper(Lib|2Lib)::)")
set(marking_regex "(kToolChange([^A-Za-z0-9_]|$)|DocEditCount::Change([^A-Za-z0-9_]|$)|ChangeNotCounted|(LeftUnchanged|GivenBack)[ \t]*\\(|LinesLeft::GivenBack|(^|[^A-Za-z0-9_ \t]|(^|[^A-Za-z0-9_])(else|return|do))[ \t]*(NoteSaved|ForgetSaved|ImagePixelsChanged)[ \t]*\\()")
set(thread_regex "(std::(thread|jthread)([^:A-Za-z0-9_]|$)|std::async[^A-Za-z0-9_]|pthread_create|QThread::create|public[ \t]+QThread|QtConcurrent::)")

# --- the counters against the hand counts ---
set(fixtures ${SOURCE}/tests/house/counts)
set(fixture_document_headers ${fixtures}/ZelDoc.h)
included_headers(fixture_surface_headers ${fixtures} ${fixtures}/ZelDoc.h)
count_document_public_surface(hand_document_public_surface unused fixture_document_headers ${fixture_surface_headers})
count_matches(hand_document_friends unused "${friend_regex}" ${fixtures}/ZelDoc.h)
document_parts(unused fixture_part_members ${fixtures}/ZelDoc.h)
part_reach_regex(fixture_reach_regex "${fixture_part_members}")
count_matches(hand_part_reaches unused "${fixture_reach_regex}" ${fixtures}/part_reaches.cpp)
count_matches(hand_flag_calls unused "${flag_call_regex}" ${fixtures}/flag_calls.cpp)
count_matches(hand_marking_decisions unused "${marking_regex}" ${fixtures}/marking.cpp)
count_matches(hand_edit_refs_kept unused "${edit_kept_regex}" ${fixtures}/edit_refs.cpp)
count_matches(hand_empty_edit_scopes unused "${empty_edit_regex}" ${fixtures}/edit_refs.cpp)
count_list_public_members(hand_list_public_members ${fixtures}/lists.h)
file(GLOB thread_fixtures ${fixtures}/threads_*.cpp)
count_files(hand_thread_files unused "${thread_regex}" ${thread_fixtures})
count_long_functions(hand_long_functions unused ${fixtures}/long_functions.cpp)
file(GLOB polygon_fixtures ${fixtures}/polygons_*.cpp)
polygon_code_files(polygon_fixture_files ${polygon_fixtures})
count_code_lines(hand_region_code_lines unused ${polygon_fixture_files})
read_table("${hand_counts}" hand)
foreach(name IN LISTS hand_names)
  if(NOT hand_${name} EQUAL hand_value_${name})
    message(FATAL_ERROR "${name} counts ${hand_${name}} in its hand-counted file, which holds ${hand_value_${name}}")
  endif()
endforeach()

# --- the tree ---
file(GLOB document_headers ${SOURCE}/Zel/app/ZelDoc.h ${SOURCE}/Zel/app/Doc*.h)
file(GLOB_RECURSE zel_headers ${SOURCE}/Zel/*.h)
included_headers(document_surface_headers ${SOURCE}/Zel ${document_headers})
count_document_public_surface(document_public_surface document_public_surface_where zel_headers
                              ${document_surface_headers})
count_matches(document_friends document_friends_where "${friend_regex}" ${document_headers})
document_parts(unused part_members ${document_headers})
part_reach_regex(reach_regex "${part_members}")
file(GLOB_RECURSE zel_files ${SOURCE}/Zel/*.h ${SOURCE}/Zel/*.cpp)
count_matches(part_reaches part_reaches_where "${reach_regex}" ${zel_files})

file(GLOB_RECURSE program_files ${SOURCE}/Zel/*.h ${SOURCE}/Zel/*.cpp ${SOURCE}/Platform/*.h ${SOURCE}/Platform/*.cpp)
set(outside_owners "")
foreach(file ${program_files})
  file(RELATIVE_PATH rel ${SOURCE} ${file})
  if(rel MATCHES "^Zel/vector/" AND NOT rel MATCHES "Model[s]?\\.(h|cpp)$")
    continue()
  endif()
  if(rel STREQUAL "Platform/include/platform/OwningList.h")
    continue()
  endif()
  if(rel MATCHES "^Zel/georef/(ControlPt|Tfw)\\.(h|cpp)$")
    continue()
  endif()
  if(rel MATCHES "^Zel/vectorize/CharRecog\\.(h|cpp)$")
    continue()
  endif()
  if(rel MATCHES "^Zel/app/(ZelDoc\\.|Doc[A-Z][A-Za-z]*\\.(h|cpp)$|ProjectFile\\.cpp$)")
    continue()
  endif()
  list(APPEND outside_owners ${file})
endforeach()
count_matches(flag_calls flag_calls_where "${flag_call_regex}" ${outside_owners})
count_matches(marking_decisions marking_decisions_where "${marking_regex}" ${outside_owners})

count_matches(edit_refs_kept edit_refs_kept_where "${edit_kept_regex}" ${zel_files})
count_matches(empty_edit_scopes empty_edit_scopes_where "${empty_edit_regex}" ${zel_files})

count_list_public_members(list_public_members ${SOURCE}/Zel/vector/ChainList.h ${SOURCE}/Zel/vector/PtList.h)

file(GLOB_RECURSE outside_platform ${SOURCE}/Zel/*.h ${SOURCE}/Zel/*.cpp ${SOURCE}/Pixkit/*.h ${SOURCE}/Pixkit/*.c
                                   ${SOURCE}/Pixkit/*.cpp)
count_files(thread_files thread_files_where "${thread_regex}" ${outside_platform})

file(GLOB region_files ${SOURCE}/Zel/formats/Region* ${SOURCE}/Zel/geometry/Ring*
                       ${SOURCE}/Zel/vectorize/PolygonClipper*)
file(GLOB_RECURSE program_and_pixkit_files ${SOURCE}/Zel/*.h ${SOURCE}/Zel/*.cpp ${SOURCE}/Platform/*.h
                                           ${SOURCE}/Platform/*.cpp ${SOURCE}/Pixkit/*.h ${SOURCE}/Pixkit/*.c
                                           ${SOURCE}/Pixkit/*.cpp)
polygon_code_files(polygon_files ${program_and_pixkit_files})
list(APPEND region_files ${polygon_files})
list(REMOVE_DUPLICATES region_files)
list(SORT region_files)
count_code_lines(region_code_lines region_code_lines_where ${region_files})

file(GLOB_RECURSE function_files ${SOURCE}/Pixkit/*.c ${SOURCE}/Pixkit/*.cpp ${SOURCE}/Pixkit/*.h
                                 ${SOURCE}/Platform/*.cpp ${SOURCE}/Platform/*.h ${SOURCE}/Zel/*.cpp ${SOURCE}/Zel/*.h)
count_long_functions(long_functions long_functions_where ${function_files})

# --- figures and limits ---
# Each figure must equal its limit: over it, the code grew; under it, the
# limit must come down to the figure, so that it holds what was won.
# With -DFIGURES=<file> the figures are written there, a line "name figure"
# each, and not held to the limits (for the test that moves code around on
# a copy of the tree).
read_table("${limits}" limit)
if(FIGURES)
  set(figures "")
  foreach(name IN LISTS limit_names)
    string(APPEND figures "${name} ${${name}}\n")
  endforeach()
  file(WRITE ${FIGURES} "${figures}")
  return()
endif()
set(grew "")
set(fell "")
foreach(name IN LISTS limit_names)
  set(limit ${limit_value_${name}})
  message(STATUS "${name}: ${${name}} (limit ${limit})")
  if(DEFINED ${name}_where AND ${name} GREATER 0)
    message(STATUS "${${name}_where}")
  endif()
  if(${name} GREATER limit)
    string(APPEND grew "  ${name} is ${${name}}, over its limit of ${limit}\n")
  elseif(${name} LESS limit)
    string(APPEND fell "  ${name} is ${${name}}, under its limit of ${limit}: set its limit to ${${name}}\n")
  endif()
endforeach()
if(grew OR fell)
  set(text "")
  if(grew)
    string(APPEND text "the house counts grew (a limit is never raised to let code in):\n${grew}")
  endif()
  if(fell)
    string(APPEND text "the house counts fell: lower each limit to its figure in the table of limits at the top of "
                       "tests/house/HouseCounts.cmake, so that it holds what was won:\n${fell}")
  endif()
  message(FATAL_ERROR "${text}")
endif()
