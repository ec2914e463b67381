# add_bundle_program(NAME <exe> BUNDLE_DIR <dir of the .app> IDENTIFIER <id> SOURCES ... LIBS ... [EXTRA_INFO <xml>])
# Builds <exe> into <dir>/Contents/MacOS/ and writes <dir>/Contents/Info.plist.
function(add_bundle_program)
  cmake_parse_arguments(B "" "NAME;BUNDLE_DIR;IDENTIFIER;EXTRA_INFO" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
  set_target_properties(${B_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${B_BUNDLE_DIR}/Contents/MacOS)
  set(BUNDLE_EXECUTABLE ${B_NAME})
  set(BUNDLE_IDENTIFIER ${B_IDENTIFIER})
  set(BUNDLE_VERSION ${OSTRELLE_VERSION})
  set(BUNDLE_EXTRA_INFO "${B_EXTRA_INFO}")
  configure_file(${PROJECT_SOURCE_DIR}/resources/Info.plist.in ${B_BUNDLE_DIR}/Contents/Info.plist @ONLY)
  file(MAKE_DIRECTORY ${B_BUNDLE_DIR}/Contents/Resources)
  if(EXISTS ${PROJECT_SOURCE_DIR}/resources/${B_NAME})
    file(GLOB_RECURSE res RELATIVE ${PROJECT_SOURCE_DIR}/resources/${B_NAME}
         CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/${B_NAME}/*)
    foreach(r ${res})
      configure_file(${PROJECT_SOURCE_DIR}/resources/${B_NAME}/${r}
                     ${B_BUNDLE_DIR}/Contents/Resources/${r} COPYONLY)
    endforeach()
  endif()
endfunction()
