# The sixteen avatar portraits are drawn as SVG under art/avatars and rendered to PNG at build time,
# then compiled into the resources as qrc:/assets/avatars/<name>.png.
set(TEMBRO_AVATAR_NAMES boy_01 boy_02 boy_03 boy_04 boy_05 boy_06 boy_07 boy_08
                        girl_01 girl_02 girl_03 girl_04 girl_05 girl_06 girl_07 girl_08)
set(TEMBRO_AVATAR_SVG_DIR ${CMAKE_SOURCE_DIR}/art/avatars)
set(TEMBRO_GENERATED_ASSETS ${CMAKE_BINARY_DIR}/generated_assets)

add_executable(tembro_render_avatars ${CMAKE_SOURCE_DIR}/art/render_avatars.cpp)
target_link_libraries(tembro_render_avatars PRIVATE Qt6::Gui Qt6::Svg)

set(TEMBRO_AVATAR_SVGS)
set(TEMBRO_AVATAR_PNGS)
foreach(name IN LISTS TEMBRO_AVATAR_NAMES)
  list(APPEND TEMBRO_AVATAR_SVGS ${TEMBRO_AVATAR_SVG_DIR}/${name}.svg)
  list(APPEND TEMBRO_AVATAR_PNGS ${TEMBRO_GENERATED_ASSETS}/assets/avatars/${name}.png)
endforeach()

add_custom_command(
  OUTPUT ${TEMBRO_AVATAR_PNGS}
  COMMAND tembro_render_avatars ${TEMBRO_AVATAR_SVG_DIR} ${TEMBRO_GENERATED_ASSETS}/assets/avatars 256
  DEPENDS tembro_render_avatars ${TEMBRO_AVATAR_SVGS}
  COMMENT "Rendering the avatar portraits"
  VERBATIM)

qt_add_resources(tembro_core "tembro_avatars"
  PREFIX /
  BASE ${TEMBRO_GENERATED_ASSETS}
  FILES ${TEMBRO_AVATAR_PNGS})
