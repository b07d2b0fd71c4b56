#pragma once

namespace torvo {

struct Settings {
};

}  // namespace torvo
