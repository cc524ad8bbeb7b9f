# Fuzz targets: platform (the counted-text and number reader of the configuration file)
qzv_add_fuzz(bytestream fuzz_bytestream.cpp platform_text)
