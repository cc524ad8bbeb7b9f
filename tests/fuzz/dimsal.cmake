# Fuzz targets: dimsal (replies the monitor reads from the line at every poll tick, and the
# measurement logs a person opens in the trend)
qzv_add_fuzz(ascii_reply fuzz_ascii_reply.cpp dimsal_core)
qzv_add_fuzz(rtu_reply fuzz_rtu_reply.cpp dimsal_core)
qzv_add_fuzz(measurement_log fuzz_measurement_log.cpp dimsal_core)
