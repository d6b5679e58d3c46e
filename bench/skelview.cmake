# Reads the generated descriptors and pictures.
if(TARGET assets)
  add_dependencies(bench_${name} assets)
endif()
