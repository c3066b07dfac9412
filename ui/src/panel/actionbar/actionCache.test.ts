import { sortBySnapshot, type ActionItem } from "./actionCache";

const items = (...ids: string[]): ActionItem[] => ids.map((id) => ({ id, label: id, icon: "bolt" }));
const ids = (list: ActionItem[]) => list.map((a) => a.id);

describe("sortBySnapshot", () => {
  it.each([
    ["no earlier order keeps the service's", ["a", "b", "c"], [], ["a", "b", "c"]],
    ["the user's order wins", ["a", "b", "c"], ["c", "a", "b"], ["c", "a", "b"]],
    ["new actions go last, in the service's order", ["n2", "a", "n1", "b"], ["b", "a"], ["b", "a", "n2", "n1"]],
    ["actions the service dropped are gone", ["a", "c"], ["c", "b", "a"], ["c", "a"]],
    ["nothing known: the service's order", ["x", "y"], ["a"], ["x", "y"]],
  ])("%s", (_name, service, snapshot, expected) => {
    expect(ids(sortBySnapshot(items(...service), snapshot))).toEqual(expected);
  });
});
