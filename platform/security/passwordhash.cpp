/*
 * Hashes, checks and generates passwords with libsodium. hashPassword returns text that carries
 * its own salt and cost settings, so verifyPassword needs only that text and the password. Both
 * encode the password as UTF-8, and must keep doing so for stored hashes to match.
 */
#include "platform/security/passwordhash.h"

#include <sodium.h>
#include <stdexcept>

namespace kadmo {

namespace {
void ensureSodium()
{
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium no pudo iniciarse");
}
} // namespace

QString hashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The salt is random, so hashing one password twice gives different texts; compare through
    // verifyPassword, not by equality.
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("sin memoria para calcular la contraseña");
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& hash, const QString& password)
{
    ensureSodium();
    const QByteArray h = hash.trimmed().toLatin1();
    // crypto_pwhash_STRBYTES counts the terminating zero, so a valid hash is always shorter.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) == 0;
}

QString generatePassword(int length)
{
    ensureSodium();
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    // The alphabet omits i, l, o, 0 and 1, which are easily confused. Subtracting the terminator
    // leaves 31 characters, and randombytes_uniform picks 0 to 30 without bias.
    const uint32_t n = sizeof(alphabet) - 1;
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[randombytes_uniform(n)]);
    return out;
}

} // namespace kadmo
