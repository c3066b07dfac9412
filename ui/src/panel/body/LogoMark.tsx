// The product's mark, 44 by 44 pixels, carried inline so the page needs no
// further asset for it.
const LOGO =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACwAAAAsCAYAAAAehFoBAAAApElEQVR42u3Zuw3AIAxFUVZgM0bwZozASB6FUCRNZBD5oPhFr7gtOQVCih1ijAGp8EewtEpLW3VRun9DnoDTYuQIn66C8wfQc3kW7AHbRVvXoDorjcDqEKw9sDjEHokFLo7BxQKrY7Ba4DsH9Z7FFWiCCSaYYIIJJphggglGAc9EMMEEo4HhfvPhBilwoyq4YSDkuBVuoA25MoBcykCuvbgJfaMNJgis2XUZVacAAAAASUVORK5CYII=";

export function LogoMark() {
  return <img src={LOGO} alt="L" width={16} height={16} className="h-4 w-4 opacity-60 dark:invert" />;
}
