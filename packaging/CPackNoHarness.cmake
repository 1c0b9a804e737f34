# Read by cpack: a package is what users install, and it must not carry the
# developer harness (self-tests that drive the app and write files on request).
if(CPACK_QUORVEL_DEVTOOLS)
  message(FATAL_ERROR "Release packages are built without the developer harness: "
                      "configure with -DQUORVEL_DEVTOOLS=OFF (bash scripts/package.sh does).")
endif()
