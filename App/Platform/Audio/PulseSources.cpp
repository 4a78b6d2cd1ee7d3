#include "Platform/Audio/PulseSources.h"

#include "Platform/Audio/PulseConnection.h"

#include <mutex>

namespace zevrin {

namespace {

// Filled on the loop's thread while the caller waits under the loop's lock. That lock lives in
// libpulse, out of ThreadSanitizer's sight, so the answers are also handed over under `seen`.
struct SourceQuery
{
    std::mutex seen;
    PulseSourceList list;
    bool sourcesDone = false;
    bool serverDone = false;
};

} // namespace

std::optional<PulseSourceList> listPulseSources(double timeoutSeconds, std::string* error)
{
    // Made before the loop's thread starts, so that thread sees it whole.
    auto query = std::make_unique<SourceQuery>();
    const auto deadline = pulse::deadlineAfter(timeoutSeconds);
    auto connection = pulse::Connection::open("Zevrin", deadline, error);
    if (!connection)
        return std::nullopt;
    pulse::Locked lock(connection->loop());
    pulse::OperationPtr sources(pa_context_get_source_info_list(
        connection->context(),
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            auto* q = static_cast<SourceQuery*>(data);
            const std::lock_guard hold(q->seen);
            if (eol != 0) {
                q->sourcesDone = true;
                return;
            }
            PulseSource source;
            source.name = info->name ? info->name : "";
            source.description = info->description ? info->description : source.name;
            source.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
            source.available =
                !info->active_port || info->active_port->available != PA_PORT_AVAILABLE_NO;
            q->list.sources.push_back(std::move(source));
        },
        query.get()));
    pulse::OperationPtr server(pa_context_get_server_info(
        connection->context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* q = static_cast<SourceQuery*>(data);
            const std::lock_guard hold(q->seen);
            if (info && info->default_source_name)
                q->list.defaultSource = info->default_source_name;
            q->serverDone = true;
        },
        query.get()));
    SourceQuery* q = query.get();
    const bool answered = sources && server && connection->waitUntil(deadline, [q] {
        const std::lock_guard hold(q->seen);
        return q->sourcesDone && q->serverDone ? 1 : 0;
    });
    // Cancelled operations call nothing more, so the query may go with this function.
    for (pa_operation* operation : {sources.get(), server.get()})
        if (operation && pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
    if (!answered) {
        if (error)
            *error = "the sound server did not list its sources";
        return std::nullopt;
    }
    const std::lock_guard hold(q->seen);
    return std::move(q->list);
}

} // namespace zevrin
