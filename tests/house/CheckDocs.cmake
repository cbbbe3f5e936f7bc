# The notes in docs/ stay a map a newcomer can read and stay true: the
# architecture note is at most 400 lines (the details go to the notes beside
# it), and every path a note names in backticks exists in the tree, so a
# file that moves or goes takes its stale mention with it. A path is
# written from the top of the tree, or as the includes spell it
# (view/UndoTool.h, platform/Workers.h), with * or .* for several files;
# a pattern with a placeholder (<Fmt>, Xxx, Foo) is no path.
if(NOT SOURCE)
  message(FATAL_ERROR "usage: cmake -DSOURCE=<tree> -P CheckDocs.cmake")
endif()
set(map ${SOURCE}/docs/ARCHITECTURE.md)
set(map_limit 400)
file(GLOB notes ${SOURCE}/docs/*.md)

set(failed "")
file(READ ${map} text)
string(REGEX MATCHALL "\n" line_ends "${text}")
list(LENGTH line_ends n)
message(STATUS "docs/ARCHITECTURE.md: ${n} lines (limit ${map_limit})")
if(n GREATER map_limit)
  string(APPEND failed "  docs/ARCHITECTURE.md is ${n} lines, over ${map_limit}: move the details to the notes beside it\n")
endif()

foreach(note ${notes})
  file(RELATIVE_PATH note_name ${SOURCE} ${note})
  file(READ ${note} text)
  string(REPLACE ";" "," text "${text}")
  string(REGEX MATCHALL "`[^`\n]+`" spans "${text}")
  list(REMOVE_DUPLICATES spans)
  set(checked 0)
  foreach(span IN LISTS spans)
    string(REGEX REPLACE "^`|/?`$" "" path "${span}")
    # A path that leaves the tree (../shared, the sample data beside a
    # checkout) is not the tree's: a clone elsewhere need not have it.
    if(NOT path MATCHES "^[A-Za-z0-9_.*-]+(/[A-Za-z0-9_.*-]+)+/?$" OR path MATCHES "Xxx|Foo|/\\." OR path MATCHES "^\\.\\./")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    set(found FALSE)
    foreach(root "" "Zel/" "Platform/include/" "Pixkit/include/")
      # A program built from a file of its name (bench/make_map) counts too.
      file(GLOB hits LIST_DIRECTORIES true ${SOURCE}/${root}${path} ${SOURCE}/${root}${path}.*)
      if(hits)
        set(found TRUE)
        break()
      endif()
    endforeach()
    if(NOT found)
      string(APPEND failed "  ${note_name} names ${path}, which is not in the tree\n")
    endif()
  endforeach()
  message(STATUS "${note_name}: ${checked} paths checked")
endforeach()
if(failed)
  message(FATAL_ERROR "the notes in docs/ are out of step with the tree:\n${failed}")
endif()
