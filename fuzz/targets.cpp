/*
 * Ties target names to their functions; entries without a filter leave worth_fuzzing null, so a
 * caller must check it before calling.
 */
#include "fuzz/targets.h"

namespace fuzz {

const std::vector<Target>& targets() {
    static const std::vector<Target> all = {
        {"torvo_stream", torvo_stream, torvo_stream_worth_fuzzing},
        {"torvo_threads", torvo_threads, torvo_threads_worth_fuzzing},
        {"torvo_raw", torvo_raw, torvo_raw_worth_fuzzing},
        {"flicka_play", flicka_play},       {"flicka_listing", flicka_listing},
        {"remarq_rewrite", remarq_rewrite},
    };
    return all;
}

}  // namespace fuzz
