// The content the panel window mounts at each opening.
export { EditorOnlyBody as PanelBody } from "./EditorOnlyBody";
