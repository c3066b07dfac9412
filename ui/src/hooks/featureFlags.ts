// The page's feature-flag cache: fetched once successfully per page, one call at a time.
import { getFeatureFlags, type FeatureFlags } from "../bridge";
import { singleFlight } from "./singleFlight";

let cache: FeatureFlags | null = null;
const fetchOnce = singleFlight(() =>
  getFeatureFlags().then((flags) => {
    cache = flags;
    return flags;
  }),
);

/** The flags once a fetch has succeeded; null before. */
export function cachedFeatureFlags(): FeatureFlags | null {
  return cache;
}

/** The cached flags, the running fetch, or a new one. A failure is not cached: the next fetch calls again. */
export function fetchFeatureFlags(): Promise<FeatureFlags> {
  if (cache) return Promise.resolve(cache);
  return fetchOnce();
}
