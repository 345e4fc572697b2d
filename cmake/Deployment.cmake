# The distributor's hosts, addresses and disk-alias serials are deployment data.
# Defaults point at a dalmiro-server on this machine.
set(DALMIRO_PUBLIC_HOST "localhost" CACHE STRING "Public host name of the application server")
set(DALMIRO_LAN_ADDRESS "127.0.0.1" CACHE STRING "LAN address of the application server")
set(DALMIRO_SERVER_PUBLIC_IP "203.0.113.10" CACHE STRING "Public IP address of the distributor's network")
set(DALMIRO_SERVER_PORT "9090" CACHE STRING "Application server port")
set(DALMIRO_WEB_PORT "8080" CACHE STRING "Port of the distributor's web side")
set(DALMIRO_IP_SERVICE_HOST "localhost" CACHE STRING "Host of the public-address service (/ip.php)")
set(DALMIRO_UPDATE_HOST "localhost" CACHE STRING "Host serving /exe/ZelvarOtoSetup.exe")
set(DALMIRO_WEB_SITE "www.zelvarotomotiv.com.tr" CACHE STRING "Distributor's web site, bare host name")
set(DALMIRO_DISK_ALIAS_1 "S3Z9NB0K123456A" CACHE STRING "First aliased disk serial")
set(DALMIRO_DISK_ALIAS_2 "WD2EZRX12345678" CACHE STRING "Second aliased disk serial")
set(DALMIRO_DISK_ALIAS_ID "100200300400" CACHE STRING "Identifier presented by either aliased disk")
configure_file(${CMAKE_CURRENT_LIST_DIR}/deployment.h.in ${PROJECT_BINARY_DIR}/generated/deployment.h @ONLY)
