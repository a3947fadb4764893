# How every target of the project is made: one folder, one library.

if(MSVC)
    add_compile_options(/W4 /WX /utf-8 /Zc:preprocessor)
else()
    # Declarations leave out the members that keep their defaults, so that one warning is off.
    add_compile_options(-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Werror -Wno-missing-field-initializers -pthread)
endif()
# Precompiled headers are shared only under equal definitions, and GMime brings the second one.
add_compile_definitions(QT_NO_KEYWORDS _LARGEFILE64_SOURCE)

set(TELVORAN_CORE_HEADERS
    <QByteArray> <QDate> <QHash> <QList> <QString> <QStringList>
    <algorithm> <array> <chrono> <functional> <map> <memory> <optional> <span> <variant> <vector>)
set(TELVORAN_WIDGET_HEADERS
    <QApplication> <QBoxLayout> <QDialog> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QPainter> <QPushButton>
    <QTableView>)

# A set of precompiled headers that other targets share.
function(telvoran_precompiled name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS;LINKS")
    add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/precompiled.cpp)
    target_link_libraries(${name} PRIVATE ${arg_LINKS})
    target_precompile_headers(${name} PRIVATE ${arg_HEADERS})
    # No two builds of a precompiled header are equal byte for byte, so ccache goes by this instead.
    file(CONFIGURE OUTPUT CMakeFiles/${name}.dir/cmake_pch.hxx.gch.sum
         CONTENT "${CMAKE_CXX_COMPILER_VERSION} ${Qt6_VERSION} ${GTest_VERSION} ${arg_HEADERS}")
endfunction()

telvoran_precompiled(precompiled_core HEADERS ${TELVORAN_CORE_HEADERS} LINKS Qt6::Core)
telvoran_precompiled(precompiled_widgets HEADERS ${TELVORAN_CORE_HEADERS} ${TELVORAN_WIDGET_HEADERS} LINKS Qt6::Widgets)

# The sources of a folder and of its sub-folders, but for those sub-folders that are named.
function(telvoran_sources result folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.qrc)
    foreach(excluded IN LISTS ARGN)
        list(FILTER sources EXCLUDE REGEX "/${excluded}/[^;]*$")
    endforeach()
    set(${result} ${sources} PARENT_SCOPE)
endfunction()

# telvoran_library(<folder> [WIDGETS] [WITHOUT <sub-folder>...] [USES <target>...] [LINKS <library>...])
#
# Makes the folder a static library, named as its path with "_" for "/". USES names the folders
# that it may include, LINKS the outside libraries that its sources need. Files named main.cpp are
# left for the programs.
function(telvoran_library folder)
    cmake_parse_arguments(PARSE_ARGV 1 arg "WIDGETS" "" "WITHOUT;USES;LINKS")
    string(REPLACE "/" "_" name ${folder})
    list(TRANSFORM arg_WITHOUT PREPEND "${folder}/")
    telvoran_sources(sources ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${arg_WITHOUT})
    list(FILTER sources EXCLUDE REGEX "main\\.cpp$")

    add_library(${name} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/precompiled.cpp)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Qt6::Core ${arg_USES} PRIVATE ${arg_LINKS})
    set_target_properties(${name} PROPERTIES AUTORCC ON FOLDER_PATH ${folder} WITHOUT "${arg_WITHOUT}" WIDGETS ${arg_WIDGETS})
    if(arg_WIDGETS)
        target_link_libraries(${name} PUBLIC Qt6::Widgets)
        target_precompile_headers(${name} REUSE_FROM precompiled_widgets)
    else()
        target_precompile_headers(${name} REUSE_FROM precompiled_core)
    endif()
    set_property(GLOBAL APPEND PROPERTY TELVORAN_LIBRARIES ${name})
endfunction()
