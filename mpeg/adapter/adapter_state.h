#pragma once

namespace torvo {

struct AdapterState {
};

}  // namespace torvo
