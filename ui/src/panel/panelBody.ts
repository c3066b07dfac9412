// The content the panel window mounts at each opening.
export { PanelProviders as PanelBody } from "./PanelProviders";
