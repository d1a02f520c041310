#pragma once

#include "engine/custom_parser_client.h"
#include "engine/request_assembler.h"

namespace webrill::engine {

class TaPlugin;

// One HTTP request in progress from one client: the per-client base (who and from where) and the
// assembler that collects its blocks. A rejected request's session stays, swallowing its client's
// later bytes, until the client has been quiet for a linger time.
class TWebrillClient : public TCustomParserClient {
  public:
    TWebrillClient(TaPlugin& owner, const TPluginCallRec& rec);

    RequestAssembler Assembler;
};

}  // namespace webrill::engine
