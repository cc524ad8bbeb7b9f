# Fuzz targets: sim
qzv_add_fuzz(sim_request fuzz_sim_request.cpp sim_core)
