#pragma once

namespace torvo {

struct DecoderState {
};

}  // namespace torvo
