#pragma once
// The hand-over of links and files to the running instance, free of Qt: the
// small launcher (src/app/launcher) forwards with it before any Qt library is
// loaded, and SingleInstance uses the same code, so both speak one protocol.
//
// A message: payload length (4 bytes, big-endian), item count (4 bytes,
// big-endian), then the items' UTF-8 bytes joined by NUL. The listener
// answers one byte, `instanceAck`, once it has taken the items.
#include <cstddef>
#include <string>
#include <vector>

namespace instancemessage {

constexpr char ack = 'K';
// Largest payload accepted (all items together) and the most items in one.
constexpr std::size_t maxMessageBytes = 64 * 1024;
constexpr std::size_t maxItems = 256;

// $XDG_RUNTIME_DIR/quorvel when that is a folder, else /tmp/quorvel-<uid>.
std::string socketFolder();

// The whole frame for `items` (NUL bytes inside an item are dropped: an
// argument never holds one).
std::string encode(const std::vector<std::string> &items);

// Sends `items` to the listener on `path` and waits for its answer; true
// when it took them. The connect, each send and the wait for the answer are
// each bounded by `timeoutMs`. Nothing of Qt: safe before any Qt object exists.
bool send(const std::string &path, const std::vector<std::string> &items, int timeoutMs = 3000);

} // namespace instancemessage
