# Debian packages (`cmake --build build --target package`, in build/packages):
#   dalmiro         the ordering client, with its menu entry and icon
#   dalmiro-server  dalmiro-server, dalmiro-admin, dalmiro-call, the systemd
#                   unit and the default settings /etc/dalmiro/server.conf
# Dependencies on shared libraries come from dpkg-shlibdeps; the Qt plugins
# the programs load at run time (SQL drivers) are named by hand.
set(P ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS dalmiro RUNTIME DESTINATION bin COMPONENT client)
install(FILES ${P}/dalmiro.desktop DESTINATION share/applications COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/src/resources/pictures/app-icon.png DESTINATION share/icons/hicolor/64x64/apps
        RENAME dalmiro.png COMPONENT client)

install(TARGETS dalmiro-server dalmiro-admin dalmiro-call RUNTIME DESTINATION bin COMPONENT server)
install(FILES ${P}/dalmiro-server.service DESTINATION /lib/systemd/system COMPONENT server)
install(FILES ${P}/server.conf DESTINATION /etc/dalmiro PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/docs/operations.md ${PROJECT_SOURCE_DIR}/docs/server.md
              ${PROJECT_SOURCE_DIR}/docs/deployment.md
        DESTINATION share/doc/dalmiro-server COMPONENT server)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/examples/ DESTINATION share/doc/dalmiro-server/examples COMPONENT server)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dalmiro)
set(CPACK_PACKAGE_VENDOR "dalmiro")
set(CPACK_PACKAGE_CONTACT "dalmiro maintainers <dalmiro@localhost>" CACHE STRING "Maintainer field of the Debian packages")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_OUTPUT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Quick to make: the programs are a few tens of MB and a package is made on
# every CI run.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME dalmiro)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "Ordering client for the distributor's dealers
The desktop program dealers and sales representatives order spare parts
with: catalogue search, basket, orders, account statement, announcements.")
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-liberation")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME dalmiro-server)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "Application server of the dalmiro ordering client
Serves the client's remote calls and the distributor's web side (request
form, payment page, setup program, health and metrics) from SQLite or
PostgreSQL, delivers the outbox through the distributor's mail relay, and
brings dalmiro-admin, the distributor's tool for imports, orders out,
users, backups and moving to PostgreSQL.")
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
# Loaded as plugins, so dpkg-shlibdeps does not see them.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, libqt6sql6-sqlite, libqt6sql6-psql, fonts-dejavu-core")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "postgresql")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA "${P}/postinst;${P}/prerm;${P}/postrm;${P}/conffiles")

include(CPack)
