// Reply bytes as the network code reads them: decoded by the kit, then parsed as the entity the
// first byte names; what parses must write and read back to the same text.

#include "entity_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const fuzz::EntityKind& kind = fuzz::kEntities[data[0] % fuzz::kEntityCount];
    const kit::json::Decoded decoded =
        kit::json::decode(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (!decoded) return 0;
    kind.roundTrip(decoded.value);
    return 0;
}
