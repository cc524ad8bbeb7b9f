# Fuzz targets: sim
