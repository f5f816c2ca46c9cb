/* Supplies one int that is externally linked and zeroed at startup. */
int in_hyouji;
