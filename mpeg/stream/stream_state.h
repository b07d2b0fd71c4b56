#pragma once

namespace torvo {

struct StreamState {
};

}  // namespace torvo
