# The distributor's hosts, addresses and disk-alias serials are deployment data.
# Defaults point at a dalmiro-server on this machine.
set(DALMIRO_PUBLIC_HOST "localhost" CACHE STRING "Public host name of the application server")
set(DALMIRO_LAN_ADDRESS "127.0.0.1" CACHE STRING "LAN address of the application server")
set(DALMIRO_SERVER_PUBLIC_IP "203.0.113.10" CACHE STRING "Public IP address of the distributor's network")
set(DALMIRO_SERVER_PORT "9090" CACHE STRING "Application server port")
set(DALMIRO_WEB_PORT "8080" CACHE STRING "Port of the distributor's web side")
set(DALMIRO_IP_SERVICE_HOST "localhost" CACHE STRING "Host of the public-address service (/ip.php)")
set(DALMIRO_UPDATE_HOST "localhost" CACHE STRING "Host serving /exe/ZelvarOtoSetup.exe")
set(DALMIRO_PAYMENT_HOST "localhost" CACHE STRING "Public web host of the card-payment page (served over https)")
set(DALMIRO_PAYMENT_PORT "8443" CACHE STRING "HTTPS port of the card-payment page; 443 leaves it out of the address")
set(DALMIRO_WEB_SITE "www.zelvarotomotiv.com.tr" CACHE STRING "Distributor's web site, bare host name")
set(DALMIRO_DISK_ALIAS_1 "S3Z9NB0K123456A" CACHE STRING "First aliased disk serial")
set(DALMIRO_DISK_ALIAS_2 "WD2EZRX12345678" CACHE STRING "Second aliased disk serial")
set(DALMIRO_DISK_ALIAS_ID "100200300400" CACHE STRING "Identifier presented by either aliased disk")
# The client trusts only the distributor's own certificate: give the PEM file
# the server prints with --print-certificate, or its SHA-256 (several,
# separated by blanks, while a new certificate is being rolled out). With
# either set the client always uses TLS; without, plain TCP is used where
# DALMIRO_PLAIN_TCP allows it (loopback: only to this machine, for the demo).
set(DALMIRO_SERVER_CERTIFICATE "" CACHE FILEPATH "PEM file of the application server's certificate, pinned by the client")
set(DALMIRO_SERVER_CERT_SHA256 "" CACHE STRING "SHA-256 fingerprints of the application server's certificate, pinned by the client")
set(DALMIRO_PLAIN_TCP "loopback" CACHE STRING "Where the client may call without TLS when no certificate is pinned: loopback, yes or no")
set_property(CACHE DALMIRO_PLAIN_TCP PROPERTY STRINGS loopback yes no)
if(NOT DALMIRO_PLAIN_TCP MATCHES "^(loopback|yes|no)$")
  message(FATAL_ERROR "DALMIRO_PLAIN_TCP must be loopback, yes or no")
endif()
set(DALMIRO_SERVER_CERTIFICATE_PEM "")
if(DALMIRO_SERVER_CERTIFICATE)
  file(READ "${DALMIRO_SERVER_CERTIFICATE}" DALMIRO_SERVER_CERTIFICATE_PEM)
  string(STRIP "${DALMIRO_SERVER_CERTIFICATE_PEM}" DALMIRO_SERVER_CERTIFICATE_PEM)
  if(NOT DALMIRO_SERVER_CERTIFICATE_PEM MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "${DALMIRO_SERVER_CERTIFICATE} holds no PEM certificate")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${DALMIRO_SERVER_CERTIFICATE}")
elseif(DALMIRO_PLAIN_TCP STREQUAL "no" AND NOT DALMIRO_SERVER_CERT_SHA256)
  message(FATAL_ERROR "DALMIRO_PLAIN_TCP=no needs DALMIRO_SERVER_CERTIFICATE or DALMIRO_SERVER_CERT_SHA256")
endif()
# The client starts a downloaded setup program only when it carries a valid
# signature (the file's address + ".sig", base64) by one of these Ed25519 public
# keys (base64, separated by blanks while a key is being replaced); make the
# key pair with "dalmiro-admin keygen" and sign with "dalmiro-admin sign". The
# default is the demo's key, whose secret half is published with the demo
# data: it is accepted only while the update host is this machine.
set(DALMIRO_DEMO_UPDATE_KEY "30E2O8KHDl8l4TXVO4zYsLJx4TaSlQBbnYxQ2g6EFs8=")
set(DALMIRO_UPDATE_SIGNING_KEYS "" CACHE STRING "Ed25519 public keys (base64) whose signatures on setup programs the client accepts")
set(DALMIRO_UPDATE_KEYS_IN_FORCE "${DALMIRO_UPDATE_SIGNING_KEYS}")
if(NOT DALMIRO_UPDATE_KEYS_IN_FORCE)
  if(DALMIRO_UPDATE_HOST MATCHES "^(localhost|127\\.0\\.0\\.1|::1)$")
    set(DALMIRO_UPDATE_KEYS_IN_FORCE "${DALMIRO_DEMO_UPDATE_KEY}")
  else()
    message(FATAL_ERROR "DALMIRO_UPDATE_HOST is not this machine: give DALMIRO_UPDATE_SIGNING_KEYS (dalmiro-admin keygen)")
  endif()
else()
  string(FIND "${DALMIRO_UPDATE_KEYS_IN_FORCE}" "${DALMIRO_DEMO_UPDATE_KEY}" demo_key_at)
  if(NOT demo_key_at EQUAL -1 AND NOT DALMIRO_UPDATE_HOST MATCHES "^(localhost|127\\.0\\.0\\.1|::1)$")
    message(FATAL_ERROR "The demo's update key is public: a distributor's update host needs a key of its own")
  endif()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/deployment.h.in ${PROJECT_BINARY_DIR}/generated/deployment.h @ONLY)
