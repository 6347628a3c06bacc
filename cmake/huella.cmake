# The fingerprint of the files a test installation is made from (tests/CMakeLists.txt):
# one SHA-1 over each file's own, written as a header only when it changed.
file(STRINGS ${LISTA} fuentes)
set(todas "")
foreach(f IN LISTS fuentes)
  if(EXISTS ${f})
    file(SHA1 ${f} h)
    string(APPEND todas "${f} ${h}\n")
  endif()
endforeach()
string(SHA1 huella "${todas}")
file(WRITE ${SALIDA}.nuevo "#pragma once\n#define KADMO_HUELLA_INSTALACION \"${huella}\"\n")
file(COPY_FILE ${SALIDA}.nuevo ${SALIDA} ONLY_IF_DIFFERENT)
file(REMOVE ${SALIDA}.nuevo)
