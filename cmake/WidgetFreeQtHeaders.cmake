# Every Qt module puts the root of Qt's headers on the include path, so a
# library that links no Qt Widgets could still include <QtWidgets/QLabel> and
# fail only at link. The modules without widgets that we use list instead a
# root of their own, in the build folder, that holds only them; Qt Widgets
# keeps the real root. A widget-free library then cannot include a widget
# header at all (see check_no_widget_headers).
set(OSTRELLE_WIDGET_FREE_QT_MODULES Core Gui Network DBus)
set(OSTRELLE_WIDGET_FREE_QT_ROOT ${CMAKE_BINARY_DIR}/qt-without-widgets)

get_target_property(qt_core_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
set(qt_header_root)
foreach(dir ${qt_core_includes})
  if(IS_DIRECTORY ${dir}/QtCore AND IS_DIRECTORY ${dir}/QtWidgets)
    set(qt_header_root ${dir})
  endif()
endforeach()
if(NOT qt_header_root)
  message(FATAL_ERROR "The root of Qt's headers is not among Qt6::Core's include folders: ${qt_core_includes}")
endif()

file(MAKE_DIRECTORY ${OSTRELLE_WIDGET_FREE_QT_ROOT})
set(widget_free_targets Qt6::Platform)
foreach(module ${OSTRELLE_WIDGET_FREE_QT_MODULES})
  file(CREATE_LINK ${qt_header_root}/Qt${module} ${OSTRELLE_WIDGET_FREE_QT_ROOT}/Qt${module} SYMBOLIC)
  list(APPEND widget_free_targets Qt6::${module})
endforeach()
# Qt6::Platform, under every module, lists the root too.
foreach(target ${widget_free_targets})
  get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
  list(TRANSFORM includes REPLACE "^${qt_header_root}$" ${OSTRELLE_WIDGET_FREE_QT_ROOT})
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}")
endforeach()

# `target` and every library it links, however deep, each once (configure
# time; a name that is no target is listed but not followed).
function(linked_libraries target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own_links ${current} LINK_LIBRARIES)
      if(own_links)
        list(APPEND links ${own_links})
      endif()
    endif()
    foreach(link ${links})
      if(link AND NOT link MATCHES "NOTFOUND$" AND NOT link MATCHES "^\\$<")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The folders a target compiles with, read from it and from every library it
# links, however deep (configure time: plain folders only).
function(collect_include_directories target out)
  set(dirs)
  get_target_property(own ${target} INCLUDE_DIRECTORIES)
  if(own)
    list(APPEND dirs ${own})
  endif()
  linked_libraries(${target} libraries)
  foreach(library ${libraries})
    if(TARGET ${library})
      get_target_property(interface ${library} INTERFACE_INCLUDE_DIRECTORIES)
      if(interface)
        list(APPEND dirs ${interface})
      endif()
    endif()
  endforeach()
  list(FILTER dirs EXCLUDE REGEX "^\\$<")
  list(REMOVE_DUPLICATES dirs)
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# A unit of `target` that includes a Qt Widgets header or a widget control
# must fail to compile; the same unit with Qt Core, Qt Gui and the progress
# dictionaries compiles (so the check cannot pass for a broken compile line).
# Further arguments name the libraries of views over `target`: no header of
# theirs may be found from its compile line at all, whether or not it would
# compile there (a view header that names its widgets only by declaration
# compiles anywhere). Run again only when the target's include folders or
# the views' headers change.
function(check_no_widget_headers target)
  collect_include_directories(${target} dirs)
  set(view_headers)
  foreach(views ${ARGN})
    get_target_property(view_sources ${views} SOURCES)
    foreach(source ${view_sources})
      if(source MATCHES "\\.h$")
        cmake_path(GET source FILENAME name)
        list(APPEND view_headers ${name})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES view_headers)
  set(key "${dirs}|${view_headers}")
  if(DEFINED CACHE{OSTRELLE_NO_WIDGET_HEADERS_${target}} AND "$CACHE{OSTRELLE_NO_WIDGET_HEADERS_${target}}" STREQUAL "${key}")
    return()
  endif()
  # A widget control whose header needs no more than the controls' folder and Qt.
  set(widget_control ViewTransparent.h)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/controls/${widget_control})
    message(FATAL_ERROR "check_no_widget_headers: controls/${widget_control} is gone; name another widget control")
  endif()
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  try_compile(allowed SOURCE_FROM_CONTENT allowed.cpp
    "#include <QtCore/QObject>\n#include <QtGui/QImage>\n#include \"ProgressUpdate.h\"\n"
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${dirs}" -DCMAKE_POSITION_INDEPENDENT_CODE=ON CXX_STANDARD 20 OUTPUT_VARIABLE output)
  if(NOT allowed)
    message(FATAL_ERROR "check_no_widget_headers: a unit of ${target} with Qt Core and Qt Gui does not compile:\n${output}")
  endif()
  foreach(header "<QtWidgets/QLabel>" "<QLabel>" "\"${widget_control}\"")
    try_compile(compiled SOURCE_FROM_CONTENT widget.cpp "#include ${header}\n"
      CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${dirs}" -DCMAKE_POSITION_INDEPENDENT_CODE=ON CXX_STANDARD 20)
    if(compiled)
      message(FATAL_ERROR "${target} must not see widget headers, but a unit of it compiles with #include ${header}")
    endif()
  endforeach()
  if(view_headers)
    # One unit asks for every view header at once; each one found is named.
    set(probe "")
    foreach(name ${view_headers})
      string(APPEND probe "#if __has_include(\"${name}\")\n#error view header seen: ${name}\n#endif\n")
    endforeach()
    try_compile(unseen SOURCE_FROM_CONTENT views.cpp "${probe}"
      CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${dirs}" -DCMAKE_POSITION_INDEPENDENT_CODE=ON CXX_STANDARD 20
      OUTPUT_VARIABLE output)
    if(NOT unseen)
      string(REGEX MATCHALL "view header seen: [^\n\"]+" seen "${output}")
      list(TRANSFORM seen REPLACE "^view header seen: " "")
      list(REMOVE_DUPLICATES seen)
      if(NOT seen)
        message(FATAL_ERROR "check_no_widget_headers: the unit asking for the views' headers of ${target} does not compile:\n${output}")
      endif()
      list(JOIN seen ", " seen)
      message(FATAL_ERROR "${target} must not see the headers of its views, but its compile line finds: ${seen}")
    endif()
  endif()
  set(OSTRELLE_NO_WIDGET_HEADERS_${target} "${key}" CACHE INTERNAL "include folders checked to hold no widget header")
endfunction()
