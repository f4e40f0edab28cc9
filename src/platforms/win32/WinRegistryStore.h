#pragma once
#include "seams/RegistryStore.h"

namespace vantolux {

// The settings store on Windows: the registry through advapi32. Keys are HKEY
// values passed through as numbers; kCurrentUser stands for HKEY_CURRENT_USER.
// Names are read into 256-byte buffers: an entry whose name needs more than
// 255 characters is skipped, as the settings loader expects.
class WinRegistryStore final : public RegistryStore {
public:
    static constexpr uint32_t kNameBufferSize = 256;
    // Larger values are not settings this program wrote; they are left out.
    static constexpr uint32_t kMaxValueBytes = 1u << 20;

    Key createKey(Key parent, const std::string& path, const std::string& keyClass) override;
    Key openKey(Key parent, const std::string& path) override;
    void closeKey(Key key) override;
    bool queryValue(Key key, const std::string& name, RegistryValue& value) override;
    bool setValue(Key key, const std::string& name, const RegistryValue& value) override;
    Enumerated enumValue(Key key, uint32_t index, std::string& name, RegistryValue& value) override;
    Enumerated enumSubkey(Key key, uint32_t index, std::string& name) override;
    bool deleteKey(Key parent, const std::string& path) override;
    bool deleteValue(Key key, const std::string& name) override;
};

} // namespace vantolux
