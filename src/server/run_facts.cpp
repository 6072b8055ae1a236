// server/run_facts: the digests and the name's check (see run_facts.h), with OpenSSL's
// SHA-256 and the game's own replay reader.
#include "server/run_facts.h"

#include "replay/replay_file.h"
#include "scores/table.h"

#include <openssl/evp.h>

#include <memory>

namespace server {

namespace {

using digest_context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Each byte gives two lower-case digits, high half first, so 0x3f becomes "3f" and a 32-byte
// SHA-256 becomes 64 characters.
std::string hex_of(const unsigned char *digest, unsigned size)
{
    constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < size; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0xf];
    }
    return hex;
}

// EVP_DigestFinal_ex ends the context it is given, so the digest is taken from a copy and the
// running one can still be added to. An empty string means OpenSSL failed; game_keys then finds
// the empty key and returns false.
std::string finish_copy(EVP_MD_CTX *running)
{
    digest_context copy(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), running) != 1 ||
        EVP_DigestFinal_ex(copy.get(), digest, &size) != 1)
        return "";
    return hex_of(digest, size);
}

// Writes the number as eight bytes, lowest first, whatever the machine's own byte order: 258 goes
// in as 02 01 and six zeros. The keys are stored and compared later, so this layout must stay as
// it is.
void add_number(EVP_MD_CTX *context, int64_t value)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(uint64_t(value) >> (8 * i));
    EVP_DigestUpdate(context, bytes, sizeof bytes);
}

}  // namespace

bool drawable_name(const std::string &name)
{
    // The score table's rule, in the capitals it keeps a name in.
    std::string made;
    return shardfield::make_name(name, made) && made == name;
}

std::string sha256_hex(const unsigned char *data, std::size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) != 1)
        return "";
    return hex_of(digest, length);
}

bool game_keys(const std::vector<unsigned char> &replay,
               const std::vector<shardfield::run_game> &games, std::vector<std::string> &keys)
{
    using namespace shardfield;
    // An empty key marks a game whose last frame has not been reached yet; the loop at the end
    // looks for any left over.
    keys.assign(games.size(), "");
    const unsigned char *data = replay.data();
    std::size_t at = 0;
    std::string error;
    replay_header header;
    if (!decode_header(data, replay.size(), at, header, error))
        return false;
    digest_context running(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!running || EVP_DigestInit_ex(running.get(), EVP_sha256(), nullptr) != 1)
        return false;
    add_number(running.get(), header.seed);
    add_number(running.get(), int64_t(header.state.kind));
    // The length goes in before the bytes, so that where the state ends and the frames begin is
    // itself part of the digest.
    add_number(running.get(), int64_t(header.state.bytes.size()));
    EVP_DigestUpdate(running.get(), header.state.bytes.data(), header.state.bytes.size());

    // Frames count from 1 and move on only at a frame's end record; the events in between belong
    // to the same frame.
    uint32_t frame = 1;
    std::size_t done = 0;
    while (done < games.size() && at < replay.size()) {
        const std::size_t start = at;
        replay_record record;
        if (!decode_record(data, replay.size(), at, frame, record, error))
            return false;
        if (record.kind == kind_end)
            break;
        if (record.kind != kind_frame_end && record.kind != kind_frame_end_full)
            continue;  // the events: the checks say what they did to the game
        // The record's bytes go in as they stand in the replay, from start to where the decoder
        // left at.
        EVP_DigestUpdate(running.get(), data + start, at - start);
        // All the games are looked at for each frame, so their order does not matter here and two
        // with the same last frame would both get a key.
        for (std::size_t i = 0; i < games.size(); ++i) {
            const run_game &g = games[i];
            if (g.last_frame != frame)
                continue;
            // The game's own numbers go into a copy; added to the running digest, they would
            // change the key of every later game.
            digest_context game(EVP_MD_CTX_new(), EVP_MD_CTX_free);
            if (!game || EVP_MD_CTX_copy_ex(game.get(), running.get()) != 1)
                return false;
            for (int64_t value : {int64_t(g.first_frame), int64_t(g.last_frame), int64_t(g.score),
                                  int64_t(g.level)})
                add_number(game.get(), value);
            keys[i] = finish_copy(game.get());
            ++done;
        }
        ++frame;
    }
    // A replay that stops before some game's last frame leaves that key empty, and the whole call
    // fails rather than return part of the keys.
    for (const std::string &key : keys)
        if (key.empty())
            return false;
    return true;
}

}  // namespace server
