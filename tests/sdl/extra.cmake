# The SDL tests read pictures back and look at the mixer's channels directly.
target_link_libraries(test_${name} PRIVATE SDL2::SDL2 SDL2_image::SDL2_image SDL2_mixer::SDL2_mixer)
