// --latest: one pass that keeps, per Machine Name, the newest report and sets the rest aside.
#include "Latest.h"

#include "Report.h"

namespace merge {

namespace {

// The machine a report names, for --latest.
class MachineOf : public FactSink {
 public:
  std::string machine;
  void OnFact(const Fact& fact) override {
    if (fact.seq == 1 && IsMachineName(fact)) machine.assign(fact.value.data(), fact.value.size());
  }
};

}  // namespace

void SortOutOlder(Merger& merger, Fate older, Machines& machines) {
  ReportReader reader;
  MachineOf sink;
  merger.Pass([&](std::size_t i, std::int64_t mtime) {
    ReportError error;
    sink.machine.clear();
    if (!reader.Read(merger.Text(), sink, error)) {
      merger.NotAReport(i, error);
      return;
    }
    if (IsNoName(sink.machine)) return;
    MachineReports& m = machines[sink.machine];
    m.last = i;
    if (m.count++ == 0) {
      m.newestTime = mtime;
      m.newest = m.first = i;
    } else if (mtime >= m.newestTime) {
      merger.Settle(m.newest, older);
      m.newest = i;
      m.newestTime = mtime;
    } else {
      merger.Settle(i, older);
    }
  });
}

}  // namespace merge
