import { createContext } from "react";

/**
 * False while the content waits closed, or is drawn for the warm-up: nothing there may ask the
 * service, take the focus or act on a key.
 */
export const PanelOpenContext = createContext(true);
