# What the product links. The libraries that only tests and tools use are found in their folders.

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Widgets PrintSupport Charts)
find_package(ODBC REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(CURL REQUIRED)
# Unicode's own character boundaries, which Qt's boundary finder does not keep.
find_package(ICU REQUIRED COMPONENTS uc)

find_package(PkgConfig REQUIRED)
pkg_check_modules(GMime REQUIRED IMPORTED_TARGET gmime-3.0)
pkg_check_modules(XlsxWriter REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(ShapeLib REQUIRED IMPORTED_TARGET shapelib)
pkg_check_modules(QrEncode REQUIRED IMPORTED_TARGET libqrencode)

# Intel's decimal arithmetic, in the variant that takes all its state as arguments.
find_library(DECIMAL_LIBRARY bidgcc000 REQUIRED)
