// --latest: one pass that keeps, per Machine Name, the newest report and sets the rest aside.
#include "Latest.h"

#include "Report.h"
#include "Table.h"

namespace merge {

namespace {

// The machine a report names, for --latest.
class MachineOf : public FactSink {
 public:
  explicit MachineOf(bool onlyCorvales) : onlyCorvales_(onlyCorvales) {}
  std::string machine;
  std::string notCorvales;  // with onlyCorvales: the first fact Corvale never writes
  void OnFact(const Fact& fact) override {
    if (fact.seq == 1 && IsMachineName(fact)) machine.assign(fact.value.data(), fact.value.size());
    if (onlyCorvales_ && notCorvales.empty() && !IsCorvaleFact(fact)) notCorvales.assign(fact.name);
  }

 private:
  bool onlyCorvales_;
};

}  // namespace

void SortOutOlder(Merger& merger, Fate older, Machines& machines, bool onlyCorvales) {
  ReportReader reader;
  MachineOf sink(onlyCorvales);
  merger.Pass([&](std::size_t i, std::int64_t mtime) {
    ReportError error;
    sink.machine.clear();
    sink.notCorvales.clear();
    if (!reader.Read(merger.Text(), sink, error)) {
      merger.NotAReport(i, error);
      return;
    }
    if (!sink.notCorvales.empty()) {
      merger.Leave(i, NotCorvalesWhy(sink.notCorvales), Fate::Refused);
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
