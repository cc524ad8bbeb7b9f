# Fuzz targets: link (what a Modbus TCP peer sends, and the line frames a gateway takes apart)
qzv_add_fuzz(mbap fuzz_mbap.cpp link)
