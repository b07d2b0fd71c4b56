#pragma once

namespace torvo {

struct OutputState {
};

}  // namespace torvo
