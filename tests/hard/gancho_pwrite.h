#pragma once
// The pwrite64 of a program that counts the engine's page writes (matar_escritura.cpp in the
// workstation, escrituras_servidor.cpp loaded into the server): it stands before the C
// library's, sees each write first through `contarEscritura`, which the including file
// defines, and then writes through the C library's own. Included by one file of each program.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace gancho_pwrite {

// May stop the process before the write reaches the file.
void contarEscritura(int fd);

inline ssize_t escribir(int fd, const void* buf, size_t count, off_t offset)
{
    using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
    static Pwrite real = reinterpret_cast<Pwrite>(::dlsym(RTLD_NEXT, "pwrite64"));
    contarEscritura(fd);
    return real(fd, buf, count, offset);
}

} // namespace gancho_pwrite

extern "C" ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset)
{
    return gancho_pwrite::escribir(fd, buf, count, offset);
}

extern "C" ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset)
{
    return gancho_pwrite::escribir(fd, buf, count, offset);
}
