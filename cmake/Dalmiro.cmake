# One place for the language level, warnings and Qt switches every target shares.
add_library(dalmiro_options INTERFACE)
target_compile_features(dalmiro_options INTERFACE cxx_std_20)
target_compile_options(dalmiro_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(dalmiro_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
target_include_directories(dalmiro_options INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)

# dalmiro_library(name DIRS dir... LIBS lib...)
# A static library made of every source in the given folders, so that adding a
# file never means editing a CMake list.
function(dalmiro_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A layer whose folders are still empty builds as an empty library.
    set(stub ${PROJECT_BINARY_DIR}/generated/${name}_empty.cpp)
    file(WRITE ${stub} "// empty layer\n")
    list(APPEND sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC dalmiro_options ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS "${ARG_DIRS}")
endfunction()

# dalmiro_test(name SOURCES src... LIBS lib... [LABELS l])
# Every test runs offscreen with a home of its own, so ctest, CI and a
# developer's shell behave alike and no test touches the real settings.
function(dalmiro_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE dalmiro_options Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set(home ${CMAKE_BINARY_DIR}/testhome/${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;QTWEBENGINE_DISABLE_SANDBOX=1;DALMIRO_SERVER_BIN=$<TARGET_FILE:dalmiro-server>;DALMIRO_ADMIN_BIN=$<TARGET_FILE:dalmiro-admin>;DALMIRO_CALL_BIN=$<TARGET_FILE:dalmiro-call>;DALMIRO_SOURCE_DIR=${PROJECT_SOURCE_DIR};LC_ALL=C.UTF-8")
endfunction()

# Every test_*.cpp in a folder becomes a test of its own.
function(dalmiro_tests_in dir)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB found CONFIGURE_DEPENDS ${dir}/test_*.cpp)
  foreach(src IN LISTS found)
    get_filename_component(stem ${src} NAME_WE)
    dalmiro_test(${stem} SOURCES ${src} LIBS ${ARG_LIBS} LABELS ${ARG_LABELS})
  endforeach()
endfunction()
