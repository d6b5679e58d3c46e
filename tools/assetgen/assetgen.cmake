# The placeholder asset generator and the `assets` target that runs it into QL_RES_DIR.
file(GLOB ASSETGEN_SRC CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
# The pictures are drawn with cairo (Debian package libcairo2-dev).
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
add_executable(assetgen ${ASSETGEN_SRC})
target_include_directories(assetgen PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(assetgen PRIVATE SDL2::SDL2 SDL2_image::SDL2_image SDL2_ttf::SDL2_ttf PNG::PNG
  nlohmann_json::nlohmann_json Threads::Threads PkgConfig::CAIRO)

set(QL_ROBOTO_DIR "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF" CACHE PATH
  "Folder of the Roboto TTF files (Debian package fonts-roboto-unhinted)")
set(QL_ART_DIR "" CACHE PATH "Optional folder of real art laid over the generated files (same relative names)")
set(ASSETGEN_ART_ARGS)
set(ASSETGEN_ART_FILES)
if(QL_ART_DIR)
  set(ASSETGEN_ART_ARGS --art ${QL_ART_DIR})
  file(GLOB_RECURSE ASSETGEN_ART_FILES CONFIGURE_DEPENDS "${QL_ART_DIR}/*")
endif()
file(GLOB_RECURSE ASSETGEN_DESCRIPTORS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/game/res/*.json")
set(ASSETGEN_STAMP "${QL_RES_DIR}/.assetgen-stamp")
add_custom_command(
  OUTPUT ${ASSETGEN_STAMP}
  COMMAND assetgen build --src ${PROJECT_SOURCE_DIR}/game/res --out ${QL_RES_DIR}
          --label-font ${QL_ROBOTO_DIR}/Roboto-Regular.ttf --font-dir ${QL_ROBOTO_DIR} ${ASSETGEN_ART_ARGS}
  COMMAND ${CMAKE_COMMAND} -E touch ${ASSETGEN_STAMP}
  DEPENDS assetgen ${ASSETGEN_DESCRIPTORS} ${ASSETGEN_ART_FILES}
          ${QL_ROBOTO_DIR}/Roboto-Regular.ttf ${QL_ROBOTO_DIR}/Roboto-Medium.ttf ${QL_ROBOTO_DIR}/Roboto-Bold.ttf
  COMMENT "Generating placeholder assets into ${QL_RES_DIR}"
  VERBATIM)
add_custom_target(assets ALL DEPENDS ${ASSETGEN_STAMP})
