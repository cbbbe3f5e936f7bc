# Counts of things the house wants fewer of, each held under a limit: the
# test fails when one grows past it and prints every figure. Lower a limit
# when the code lets it go down; never raise one to let code in.
#
#   zeldoc_public_methods  prototypes and inline functions with access public
#                          in class CZelDoc (universal ctags over Zel/app/ZelDoc.h)
#   list_flag_writes       writes to another object's m_modified (x.m_modified =,
#                          p->m_modified = ...) outside the lists' own files
#                          (Zel/vector, but for its dialog models) and the
#                          document's (Zel/app/ZelDoc.*, Doc*.cpp, ProjectFile.cpp)
#   list_public_members    data members with access public in classes CChainList
#                          and CPtList (universal ctags over Zel/vector/ChainList.h
#                          and PtList.h)
#   edit_pointers          &*...Edit<Part>( in Zel/: a raw pointer taken from an
#                          edit whose scope ends with the expression
#   region_rings_lines     lines of Zel/formats/RegionRings.cpp
#
# Pixkit's exported functions are held by pixkit_exports (exactly the
# published names), so they are not counted here.
set(limits
  zeldoc_public_methods 94
  list_flag_writes 0
  list_public_members 8
  edit_pointers 0
  region_rings_lines 300
)

# Each counter is checked first against the hand count of a small file
# (tests/house/counts/*), so a change of ctags or of a pattern that would
# make a count blind fails here instead of passing quietly.
set(hand_counts
  zeldoc_public_methods 10
  list_flag_writes 4
  list_public_members 5
  edit_pointers 4
)

if(NOT SOURCE)
  message(FATAL_ERROR "usage: cmake -DSOURCE=<tree> -DCTAGS=<universal ctags> -P HouseCounts.cmake")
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

# The public methods of class CZelDoc declared or defined in the header.
function(count_zeldoc_public_methods var header)
  execute_process(COMMAND ${CTAGS} --language-force=C++ --kinds-C++=fp --fields=+aKZ -o - ${header}
                  OUTPUT_VARIABLE tags RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ctags failed on ${header}")
  endif()
  # Tag lines hold ';"' and brackets, which would split or join the matches
  # as list items.
  string(REPLACE ";" "," tags "${tags}")
  string(REPLACE "[" "(" tags "${tags}")
  string(REPLACE "]" ")" tags "${tags}")
  string(REGEX MATCHALL "[^\n]*\tscope:class:CZelDoc\t[^\n]*access:public" found "${tags}")
  list(LENGTH found n)
  set(${var} ${n} PARENT_SCOPE)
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

# Occurrences of the regular expression in the files, with the files that
# hold them (for the message).
function(count_matches var where_var regex)
  set(n 0)
  set(where "")
  foreach(file ${ARGN})
    file(STRINGS ${file} lines REGEX "${regex}")
    set(in_file 0)
    foreach(line IN LISTS lines)
      string(REPLACE ";" "," line "${line}")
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

set(flag_write_regex "(\\.|->)[ \t]*m_modified[ \t]*(=[^=]|\\+\\+|--|[-+|&^]=)")
set(edit_pointer_regex "&\\*[A-Za-z_][A-Za-z0-9_>().-]*Edit[A-Z][A-Za-z]*\\(")

# --- the counters against the hand counts ---
set(fixtures ${SOURCE}/tests/house/counts)
count_zeldoc_public_methods(hand_zeldoc_public_methods ${fixtures}/ZelDoc.h)
count_matches(hand_list_flag_writes unused "${flag_write_regex}" ${fixtures}/flag_writes.cpp)
count_list_public_members(hand_list_public_members ${fixtures}/lists.h)
count_matches(hand_edit_pointers unused "${edit_pointer_regex}" ${fixtures}/edit_pointers.cpp)
read_table("${hand_counts}" hand)
foreach(name IN LISTS hand_names)
  if(NOT hand_${name} EQUAL hand_value_${name})
    message(FATAL_ERROR "${name} counts ${hand_${name}} in its hand-counted file, which holds ${hand_value_${name}}")
  endif()
endforeach()

# --- the tree ---
count_zeldoc_public_methods(zeldoc_public_methods ${SOURCE}/Zel/app/ZelDoc.h)
count_list_public_members(list_public_members ${SOURCE}/Zel/vector/ChainList.h ${SOURCE}/Zel/vector/PtList.h)

file(GLOB_RECURSE program_files ${SOURCE}/Zel/*.h ${SOURCE}/Zel/*.cpp ${SOURCE}/Platform/*.h ${SOURCE}/Platform/*.cpp)
set(outside_lists_and_document "")
foreach(file ${program_files})
  file(RELATIVE_PATH rel ${SOURCE} ${file})
  if(rel MATCHES "^Zel/vector/" AND NOT rel MATCHES "Model[s]?\\.(h|cpp)$")
    continue()
  endif()
  if(rel MATCHES "^Zel/app/(ZelDoc\\.|Doc[A-Z][A-Za-z]*\\.cpp$|ProjectFile\\.cpp$)")
    continue()
  endif()
  list(APPEND outside_lists_and_document ${file})
endforeach()
count_matches(list_flag_writes list_flag_writes_where "${flag_write_regex}" ${outside_lists_and_document})

file(GLOB_RECURSE zel_files ${SOURCE}/Zel/*.h ${SOURCE}/Zel/*.cpp)
count_matches(edit_pointers edit_pointers_where "${edit_pointer_regex}" ${zel_files})

file(READ ${SOURCE}/Zel/formats/RegionRings.cpp text)
string(REGEX MATCHALL "\n" line_ends "${text}")
list(LENGTH line_ends region_rings_lines)

# --- figures and limits ---
set(failed "")
read_table("${limits}" limit)
foreach(name IN LISTS limit_names)
  set(limit ${limit_value_${name}})
  message(STATUS "${name}: ${${name}} (limit ${limit})")
  if(DEFINED ${name}_where AND ${name} GREATER 0)
    message(STATUS "${${name}_where}")
  endif()
  if(${name} GREATER limit)
    string(APPEND failed "  ${name} is ${${name}}, over its limit of ${limit}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "the house counts grew:\n${failed}")
endif()
