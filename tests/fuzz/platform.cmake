# Fuzz targets: platform
