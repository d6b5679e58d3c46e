# Reads the generated descriptors, pictures and skeletons.
if(TARGET assets)
  add_dependencies(bench_${name} assets)
endif()
